#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/event_sink.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/stream_handler.h"

#include "support/settle_events.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

/// The host's side of the overlay and voice channels, answering as the real host does: show and hide
/// answer at once and report the panel's state afterwards, a start while the speech model loads is
/// queued behind "loading_model" (also when it starts a new load after a failed one), and so on. Records
/// every call it received, as "channel:method".
class ScriptedHost {
public:
    /// `unloaded`: no model and no load running, after a cancelled download.
    enum class Model { loaded, loading, failed, unloaded };
    static inline const QString kLoadFailure =
        QStringLiteral("The speech model could not be downloaded: the server answered 404");

    ScriptedHost() {
        BinaryMessenger::connectPair(app, host);
        m_overlay.setMethodCallHandler([this](const MethodCall& call) { return overlayCall(call); });
        m_voice.setMethodCallHandler([this](const MethodCall& call) { return voiceCall(call); });
        m_events.setStreamHandler(m_stream);
    }

    /// Runs the event loop until every message and report in flight has arrived.
    static void settle() { settleEvents(50); }

    /// Sends an event to the App's listener; dropped when nobody listens, as on the real host.
    void sendEvent(const QVariant& event) {
        if (m_stream->sink) {
            m_stream->sink->success(event);
        }
    }
    void sendStatus(const QString& status) {
        sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                              {QStringLiteral("status"), status}});
    }
    /// Ends the dictation as Return on the host's overlay does, with the mode it ran in.
    void stopDictation() {
        recording = false;
        m_queuedStart = false;
        sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                              {QStringLiteral("status"), QStringLiteral("stopped")},
                              {QStringLiteral("mode"), mode == u"whisperFlow" ? QStringLiteral("whisperFlow")
                                                                              : QStringLiteral("standard")}});
    }
    void sendError(const QString& code, const QString& message) {
        if (m_stream->sink) {
            m_stream->sink->error(code, message);
        }
    }
    /// Reports the panel's state to the App, as after a slide or a CapsLock tap.
    void reportOverlay(const QVariant& arguments) {
        [](MethodChannel channel, QVariant args) -> QCoro::Task<> {
            try {
                co_await channel.invokeMethod(QStringLiteral("onOverlayModeChanged"), args);
            } catch (...) {
            }
        }(m_overlay, arguments);
    }
    /// Ends the model load started earlier: "model_loaded" and the queued start, or the load error, which
    /// says whether a start still waited.
    void finishModelLoad(bool ok) {
        if (ok) {
            model = Model::loaded;
            sendStatus(QStringLiteral("model_loaded"));
            if (m_queuedStart) {
                m_queuedStart = false;
                startRecording();
            }
        } else {
            model = Model::failed;
            sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                                  {QStringLiteral("status"), QStringLiteral("error_loading_model")},
                                  {QStringLiteral("message"), kLoadFailure},
                                  {QStringLiteral("awaited"), m_queuedStart}});
            m_queuedStart = false;
        }
    }

    QStringList takeCalls() { return std::exchange(calls, {}); }

    BinaryMessenger app;
    BinaryMessenger host;
    QStringList calls;
    /// Methods answered "not implemented", as by a host without that handler.
    QSet<QString> unhandled;
    Model model = Model::loaded;
    bool panelCreated = false;
    bool panelVisible = false;
    bool recording = false;
    /// The mode of the dictation that runs or ran last; empty for the standard one.
    QString mode;
    int recordingStarts = 0;
    /// What the host answers to "getFocusedAppInfo" and "captureAppContext"; null by default, as on a
    /// desktop without applications.
    QVariant focusedApp;
    QVariant appContext;

private:
    struct Stream : StreamHandler {
        void onListen(const QVariant&, EventSink newSink) override { sink = newSink; }
        void onCancel(const QVariant&) override { sink.reset(); }
        std::optional<EventSink> sink;
    };

    void later(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }

    void startRecording() {
        recording = true;
        ++recordingStarts;
        sendStatus(QStringLiteral("listening"));
    }

    QCoro::Task<QVariant> overlayCall(const MethodCall& call) {
        const QVariant takeFocus = call.arguments.toMap().value(QStringLiteral("takeFocus"));
        calls.append(
            QStringLiteral("overlay:") + call.method +
            (takeFocus.isValid() && !takeFocus.toBool() ? QStringLiteral("(withoutFocus)") : QString()));
        if (unhandled.contains(call.method)) {
            throw MissingPluginException(call.method, QString());
        }
        if (call.method == u"showOverlayAnimated") {
            later([this] {
                panelCreated = true;
                panelVisible = true;
                reportOverlay(QVariantMap{{QStringLiteral("isOverlay"), true}});
            });
        } else if (call.method == u"hideOverlayAnimated") {
            later([this] {
                if (panelCreated) {
                    panelVisible = false;
                    reportOverlay(QVariantMap{{QStringLiteral("isOverlay"), false}});
                }
            });
        } else if (call.method == u"showNormalWindow") {
            panelVisible = false;
            reportOverlay(QVariantMap{{QStringLiteral("isOverlay"), false}});
        } else if (call.method == u"captureAppContext") {
            co_return appContext;
        } else if (call.method == u"getFocusedAppInfo") {
            co_return focusedApp;
        } else if (call.method != u"minimizeToTray" && call.method != u"quitApplication") {
            throw MissingPluginException(call.method, QString());
        }
        co_return QVariant();
    }

    QCoro::Task<QVariant> voiceCall(const MethodCall& call) {
        calls.append(QStringLiteral("voice:") + call.method +
                     (call.arguments.isValid()
                          ? QStringLiteral("(") +
                                call.arguments.toMap().value(QStringLiteral("mode")).toString() + u')'
                          : QString()));
        if (unhandled.contains(call.method)) {
            throw MissingPluginException(call.method, QString());
        }
        if (call.method == u"startListening") {
            // A start queued while the model loads runs in the standard mode, as on the real host.
            mode = model == Model::loaded ? call.arguments.toMap().value(QStringLiteral("mode")).toString()
                                          : QString();
            switch (model) {
                case Model::loaded:
                    startRecording();
                    break;
                case Model::loading:
                    sendStatus(QStringLiteral("loading_model"));
                    m_queuedStart = true;
                    break;
                case Model::failed:
                case Model::unloaded:
                    model = Model::loading;
                    sendStatus(QStringLiteral("loading_model"));
                    m_queuedStart = true;
                    break;
            }
            co_return true;
        }
        if (call.method == u"stopListening") {
            stopDictation();
            co_return true;
        }
        if (call.method == u"cancelModelDownload") {
            // The host's load ends with the download, and the start queued behind it goes too.
            if (model == Model::loading) {
                model = Model::unloaded;
                m_queuedStart = false;
                sendStatus(QStringLiteral("model_download_cancelled"));
            }
            co_return true;
        }
        throw MissingPluginException(call.method, QString());
    }

    MethodChannel m_overlay{QStringLiteral("com.halvorix.overlay"), host};
    MethodChannel m_voice{QStringLiteral("com.halvorix.voice/methods"), host};
    EventChannel m_events{QStringLiteral("com.halvorix.voice/events"), host};
    std::shared_ptr<Stream> m_stream = std::make_shared<Stream>();
    bool m_queuedStart = false;
};
