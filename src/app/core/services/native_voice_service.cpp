/*
 * Connects the host's voice channels with Qt signals. Events come in through the subscription made
 * in initialize; handleEvent sorts them by their "type", updates the state at once and queues the
 * signals for text, status and screenshots on the event loop. Changes of loading and download
 * progress are emitted directly instead. Commands go out over the method channel, and their
 * failures are logged rather than thrown. After dispose the subscription is cancelled and signals
 * still queued are dropped.
 */
#include "core/services/native_voice_service.h"

#include "core/binding/app_binding.h"
#include "core/errors/uncaught_error_handler.h"
#include "core/helpers/console_print.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include "engine/event_channel.h"
#include "engine/event_subscription.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <QPointer>

#include <stdexcept>

namespace {

// Readable text for logs and error messages. A map comes out in key order, as in {a: 1, b: x}; an
// empty map gives {}.
QString textForm(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            parts.append(it.key() + QStringLiteral(": ") + it.value().toString());
        }
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    return value.toString();
}

QString requireText(const QVariantMap& event, const char* key) {
    const QVariant value = event.value(QLatin1String(key));
    // An absent key yields an invalid variant, so it throws just like a value of another type;
    // numbers are not converted. The event listener catches the exception and reports it.
    if (value.typeId() != QMetaType::QString) {
        throw std::invalid_argument(std::string("voice event without a text '") + key + "'");
    }
    return value.toString();
}

QString platformErrorText(const PlatformException& error) {
    // The three texts are filled in by one call, so a "%1" inside an error message is not taken
    // for a placeholder.
    return QStringLiteral("PlatformException(%1, %2, %3)")
        .arg(error.code(), error.message(), textForm(error.details()));
}

}  // namespace

// Created on the first call, so AppBinding must be able to supply its messenger by then. Never
// deleted, which keeps its destructor out of the teardown of statics at exit.
NativeVoiceService& NativeVoiceService::instance() {
    static NativeVoiceService* service = new NativeVoiceService(AppBinding::messenger());
    return *service;
}

NativeVoiceService::NativeVoiceService(BinaryMessenger& messenger, QObject* parent)
    : QObject(parent),
      m_messenger(&messenger),
      m_methods(std::make_unique<MethodChannel>(QString::fromLatin1(VoiceChannels::kMethods), messenger)) {
    // Listening starts during construction; initialize needs m_messenger, which is set by now.
    initialize();
}

// Defined here, where MethodChannel is a complete type, as the unique_ptr needs in order to delete
// it.
NativeVoiceService::~NativeVoiceService() = default;

void NativeVoiceService::initialize() {
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Initializing..."));
    const EventChannel events(QString::fromLatin1(VoiceChannels::kEvents), *m_messenger);
    // Becomes null when the service is destroyed, so a callback that outlives it returns without
    // touching it.
    QPointer self(this);
    m_subscription = events.listen(
        {},
        [self](const QVariant& event) {
            if (!self) {
                return;
            }
            // A malformed event throws in handleEvent; caught here, it is reported and does not
            // unwind into the channel's code.
            try {
                self->handleEvent(event);
            } catch (...) {
                UncaughtErrorHandler::report(std::current_exception());
            }
        },
        [self](const PlatformException& error) {
            if (!self) {
                return;
            }
            // A refused "listen" ends the subscription: the host has no dictation to report on,
            // which is no dictation status, so it goes to the uncaught-error handler instead.
            if (!self->m_subscription || !self->m_subscription->isActive()) {
                UncaughtErrorHandler::report(std::make_exception_ptr(std::runtime_error(
                    "while activating the voice event stream: " + platformErrorText(error).toStdString())));
                return;
            }
            // With an active subscription the error concerns dictation itself and is shown as a
            // status.
            self->handleError(platformErrorText(error));
        });
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Initialized"));
}

// Requires a map with a text "type". A type without a branch below is ignored, while a known one
// whose text field is absent throws before any state changes.
void NativeVoiceService::handleEvent(const QVariant& event) {
    if (event.typeId() != QMetaType::QVariantMap) {
        throw std::invalid_argument("voice event that is not a map");
    }
    const QVariantMap map = event.toMap();
    const QString type = requireText(map, "type");
    if (type == u"text") {
        const QString text = requireText(map, "text");
        // The console gets only the length; the dictated words themselves go to the debug log.
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] Text: %1 characters").arg(text.size()));
        logDebug(QStringLiteral("🎤 [NativeVoiceService] Text: ") + text);
        publishLater(&NativeVoiceService::textReceived, text);
    } else if (type == u"status") {
        const QString status = requireText(map, "status");
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] Status: ") + status);
        // State changes now, but statusReceived follows later from the event loop. When two
        // statuses arrive in a burst, the listener told of the first may already find the second
        // here.
        m_lastStatus = status;
        // Other statuses, such as "loading_model", leave the flag as it is. The prefix test also
        // covers "error_loading_model".
        if (status == u"listening") {
            m_isListening = true;
        } else if (status == u"stopped" || status.startsWith(u"error")) {
            m_isListening = false;
        }
        if (status == u"stopped") {
            // Written only on "stopped", so it describes the latest stop until the next one. An
            // absent mode reads as empty text and gives false.
            m_lastStopWasWhisperFlow = map.value(QStringLiteral("mode")).toString() == u"whisperFlow";
        }
        // Has to come before setLoading below, because it captures m_isLoading as it stands. For
        // "loading_model" followed by "model_loaded", the second status is thus marked as having
        // come while loading.
        publishStatusLater(status, map);
        if (status == u"listening" || status.startsWith(u"error") || status == u"model_loaded" ||
            status == VoiceStatus::kDownloadCancelled) {
            // These statuses end a load, whether it succeeded, failed or was cancelled, so the
            // progress and the loading flag are cleared together.
            setModelDownload(std::nullopt);
            setLoading(false);
        } else if (status == u"loading_model") {
            setLoading(true);
        }
    } else if (type == u"model_download") {
        // A finished download leaves nothing to show, also after a silent load, which ends without a status.
        const ModelDownloadProgress download{map.value(QStringLiteral("received")).toLongLong(),
                                             map.value(QStringLiteral("total")).toLongLong()};
        // 30 of 100 bytes is kept as progress, 100 of 100 clears it. An absent or zero total
        // clears it too, as nothing received is below 0.
        setModelDownload(download.received < download.total ? std::optional(download) : std::nullopt);
    } else if (type == u"log") {
        consolePrint(QStringLiteral("📝 [Native Log] ") + requireText(map, "message"));
    } else if (type == u"screenshot") {
        const QString path = requireText(map, "path");
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] Screenshot: ") + path);
        publishLater(&NativeVoiceService::screenshotReceived, path);
    }
}

// Turns a stream error into a status with the "error" prefix that handleEvent also recognises. The
// state is set before the signal is queued, as it is for statuses from events.
void NativeVoiceService::handleError(const QString& error) {
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] 🔴 Error: ") + error);
    logError(QStringLiteral("Native Voice Error: ") + error);
    const QString status = QStringLiteral("error: ") + error;
    m_lastStatus = status;
    m_isListening = false;
    publishLater(&NativeVoiceService::statusReceived, status);
}

// Queued, so listeners run after the current event has been fully handled. The value is copied
// into the call, and Qt discards the call if the service is destroyed first.
void NativeVoiceService::publishLater(void (NativeVoiceService::*signal)(const QString&),
                                      const QString& value) {
    QMetaObject::invokeMethod(
        this,
        [this, signal, value] {
            // Tested on delivery rather than on queueing, which silences signals that were waiting
            // when dispose ran.
            if (!m_disposed) {
                Q_EMIT(this->*signal)(value);
            }
        },
        Qt::QueuedConnection);
}

// A status does one of three things to the load failure: "error_loading_model" sets it, statuses
// that show a load starting, succeeding or being cancelled clear it, and others such as "stopped"
// leave it. Clearing is failureChanges with an empty `failure`. Whether a load was running is
// captured here, at queueing time, since m_isLoading may have changed by delivery.
void NativeVoiceService::publishStatusLater(const QString& status, const QVariantMap& event) {
    bool failureChanges = false;
    std::optional<ModelLoadFailure> failure;
    if (status == u"error_loading_model") {
        const QVariant message = event.value(QStringLiteral("message"));
        const QVariant awaited = event.value(QStringLiteral("awaited"));
        failureChanges = true;
        // A message that is no text is replaced by a general one. `awaited` is true unless the
        // event holds the boolean false, so an absent value counts as true.
        failure = ModelLoadFailure{message.typeId() == QMetaType::QString
                                       ? message.toString()
                                       : QStringLiteral("The speech model could not be loaded"),
                                   awaited.typeId() != QMetaType::Bool || awaited.toBool()};
    } else if (status == u"loading_model" || status == u"model_loaded" || status == u"listening" ||
               status == VoiceStatus::kDownloadCancelled) {
        failureChanges = true;
    }
    // The failure changes as its status is published, so listeners of either see the two agree.
    QMetaObject::invokeMethod(
        this,
        [this, status, failureChanges, failure, cameWhileLoading = m_isLoading] {
            if (m_disposed) {
                return;
            }
            // Compares with the failure as it is on delivery, so clearing one that is already
            // clear emits nothing.
            if (failureChanges && failure != m_loadFailure) {
                m_loadFailure = failure;
                Q_EMIT loadFailureChanged();
            }
            // Set before the signal, so a listener that reads it sees the value belonging to this
            // status.
            m_lastStatusCameWhileLoading = cameWhileLoading;
            Q_EMIT statusReceived(status);
        },
        Qt::QueuedConnection);
}

// Emits directly and only on a change. Listeners therefore hear of the loading change before the
// queued statusReceived of the same event.
void NativeVoiceService::setLoading(bool loading) {
    if (loading == m_isLoading) {
        return;
    }
    m_isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}

void NativeVoiceService::setModelDownload(std::optional<ModelDownloadProgress> download) {
    // Only clearing what is already clear is skipped; each progress report emits, even one equal
    // to the last.
    if (!download && !m_modelDownload) {
        return;
    }
    m_modelDownload = download;
    Q_EMIT modelDownloadChanged();
}

// Completes normally whether or not the host accepted the call; a failure reaches only the console
// and the error log. `args` is taken by value, so it lives in the coroutine's frame across the
// suspension.
QCoro::Task<> NativeVoiceService::startListening(QVariantMap args) {
    // An empty map is sent as a null argument, not as an empty map.
    const QVariant arguments = args.isEmpty() ? QVariant() : QVariant(args);
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Requesting startListening with args: ") +
                 textForm(arguments) + QStringLiteral("..."));
    try {
        co_await m_methods->invokeMethod(QStringLiteral("startListening"), arguments);
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] startListening invoked successfully"));
    } catch (...) {
        // No member is used after the co_await, here or on success, so resuming does not depend on
        // the service's state.
        const QString error = exceptionText(std::current_exception());
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] 🔴 Failed to start listening: ") + error);
        logError(QStringLiteral("Failed to start listening: ") + error);
    }
}

// Only sends the request. m_isListening changes when the host's "stopped" or error status comes in
// as an event.
QCoro::Task<> NativeVoiceService::stopListening() {
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Requesting stopListening..."));
    try {
        co_await m_methods->invokeMethod(QStringLiteral("stopListening"));
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] stopListening invoked successfully"));
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] 🔴 Failed to stop listening: ") + error);
        logError(QStringLiteral("Failed to stop listening: ") + error);
    }
}

// Leaves progress and loading alone; handleEvent clears both when the kDownloadCancelled status
// arrives.
QCoro::Task<> NativeVoiceService::cancelModelDownload() {
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Requesting cancelModelDownload..."));
    try {
        co_await m_methods->invokeMethod(QStringLiteral("cancelModelDownload"));
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        consolePrint(QStringLiteral("🎤 [NativeVoiceService] 🔴 Failed to cancel the model download: ") +
                     error);
        logError(QStringLiteral("Failed to cancel the model download: ") + error);
    }
}

// Cancelling stops new events, and the flag then mutes signals already queued. The object itself
// stays alive.
void NativeVoiceService::dispose() {
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Disposing..."));
    // Unset when there is no subscription to cancel.
    if (m_subscription) {
        m_subscription->cancel();
    }
    m_disposed = true;
    consolePrint(QStringLiteral("🎤 [NativeVoiceService] Disposed"));
}
