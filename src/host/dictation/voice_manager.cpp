/*
 * Runs voice dictation, from a request to start up to recognised text that is sent to the App and,
 * in whisperFlow mode, pasted. Starts and stops arrive over a method channel or from native
 * callers, while status, text and log lines leave over an event channel. A start needs a loaded
 * speech model, so one that comes too early is remembered and carried out when the load ends.
 * While recording, a loop transcribes the audio buffer again and again; stopping runs a closing
 * pass before the session counts as finished. The steps are coroutines sharing flags for loading,
 * recording, a running pass and finishing. Code that still needs the manager after a wait first
 * checks a QPointer to it.
 */
#include "host/dictation/voice_manager.h"

#include "host/dictation/dictation_overlay.h"
#include "host/dictation/text_paster.h"
#include "host/dictation/voice_overlay_view_model.h"
#include "host/dictation/voice_overlay_window.h"
#include "host/dictation/voice_screenshot_folder.h"
#include "host/dictation/x11_text_paster.h"
#include "host/general/host_log.h"
#include "host/general/startup_gate.h"

#include "engine/event_channel.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "engine/stream_handler.h"
#include "platform/image/png_encoder.h"
#include "platform/speech/audio_input.h"
#include "platform/speech/qt_audio_input.h"
#include "platform/speech/speech_engine.h"
#include "platform/speech/speech_model_download_error.h"
#include "platform/speech/whisper_engine.h"
#include "platform/time/clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <charconv>
#include <cstdio>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The pause between two looks at the audio when there is not yet enough to transcribe.
constexpr auto kPoll = 100ms;
// A live pass needs at least this much new audio; the closing pass in finishSession() does not.
constexpr double kMinimumNewSeconds = 1.0;
constexpr float kSilenceThreshold = 0.3f;
// Past this much audio a pass confirms the segments that end well before the end and drops their
// samples, so a long dictation holds at most a minute of audio.
constexpr double kBoundSeconds = 30;
// Segments that end within this distance of the buffer's end stay open, because audio still to
// come can change how they are read.
constexpr double kSettledSeconds = 5;
// From this length on every segment is confirmed, however close to the end it lies.
constexpr double kHardBoundSeconds = 60;
constexpr float kLevelScale = 10.0f;
// How long the overlay is out of the picture before the screen is read.
constexpr auto kCaptureDelay = 100ms;

// A double in its shortest form that reads back the same, with at least one fraction digit.
QString logNumber(double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    QString text = QString::fromLatin1(digits, end - digits);
    // 12 becomes "12.0", while 0.5 and 1e+30 stay as they are. The test for 'n' catches both "nan"
    // and "inf".
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString rectForm(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(logNumber(rect.x()), logNumber(rect.y()), logNumber(rect.width()), logNumber(rect.height()));
}

// Names are quoted but not escaped, which is enough for a log line; an empty list gives "[]".
QString listForm(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted.append(u'"' + name + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// For the log only: no arguments read "nil" and an empty map "[]". Keys come out sorted, as
// QVariantMap keeps them, and a nested map or list shows as empty text.
QString argumentsForm(const std::optional<QVariantMap>& arguments) {
    if (!arguments) {
        return QStringLiteral("nil");
    }
    QStringList parts;
    for (auto it = arguments->cbegin(); it != arguments->cend(); ++it) {
        parts.append(u'"' + it.key() + QStringLiteral("\": ") + it.value().toString());
    }
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// One short line for the user: what failed, and for a download why.
QString loadFailureMessage(const std::exception& error) {
    // The type of the error at run time decides the text. For anything but a download failure the
    // user gets a general sentence, and the details go to the log in loadModel().
    if (const auto* download = dynamic_cast<const SpeechModelDownloadError*>(&error)) {
        return QStringLiteral("The speech model could not be downloaded: ") + download->reason();
    }
    return QStringLiteral("The speech model could not be loaded");
}

// Lets a start run with no caller waiting for it. The task is taken by value, so this coroutine's
// frame holds it until it ends, and an exception such as a denied microphone stops here.
QCoro::Task<> runDetached(QCoro::Task<QVariant> task) {
    try {
        co_await task;
    } catch (...) {
        // Native starts have no one to answer; the failure is in the log already.
    }
}

// Manager and call are taken by value because the coroutine may be suspended in startListening()
// after its caller has returned. Stopping answers true at once, before the closing pass and the
// paste are done.
QCoro::Task<QVariant> handleVoiceCall(QPointer<VoiceManager> manager, MethodCall call) {
    if (!manager) {
        throw MissingPluginException(call.method, QString::fromLatin1(VoiceManager::kMethodChannel));
    }
    manager->log(QStringLiteral("[VoiceManager] 📞 Method call received: ") + call.method);
    if (call.method == u"startListening") {
        std::optional<QVariantMap> arguments;
        // Arguments of any other type count as none, which leads to the standard mode.
        if (call.arguments.typeId() == QMetaType::QVariantMap) {
            arguments = call.arguments.toMap();
        }
        co_return co_await manager->startListening(arguments);
    }
    if (call.method == u"stopListening") {
        manager->stopListening();
        co_return true;
    }
    if (call.method == u"cancelModelDownload") {
        manager->cancelModelDownload();
        co_return true;
    }
    throw MissingPluginException(call.method, QString::fromLatin1(VoiceManager::kMethodChannel));
}

}  // namespace

// The last return is reached only by a value outside the enum.
QString toString(VoiceManager::ModelState state) {
    switch (state) {
        case VoiceManager::ModelState::unloaded:
            return QStringLiteral("unloaded");
        case VoiceManager::ModelState::loading:
            return QStringLiteral("loading");
        case VoiceManager::ModelState::loaded:
            return QStringLiteral("loaded");
    }
    return {};
}

// Connects the event channel to the manager's sink. The channel shares ownership of this object,
// which can thus outlive the manager; the QPointer then turns its calls into no more than a
// printed line.
class VoiceManager::Stream final : public StreamHandler {
public:
    explicit Stream(VoiceManager& manager) : m_manager(&manager) {}

    // A new listener replaces the sink of the one before, so events go to one listener at a time.
    // The line is printed directly, whereas log() would also send it as an event.
    void onListen(const QVariant&, EventSink sink) override {
        std::printf("[VoiceManager] 🎧 onListen (EventChannel)\n");
        std::fflush(stdout);
        if (m_manager) {
            m_manager->m_eventSink = sink;
        }
    }
    void onCancel(const QVariant&) override {
        std::printf("[VoiceManager] 🔇 onCancel (EventChannel)\n");
        std::fflush(stdout);
        if (m_manager) {
            // From here on emitEvent() drops events until someone listens again.
            m_manager->m_eventSink.reset();
        }
    }

private:
    QPointer<VoiceManager> m_manager;
};

// The instance is made on the first call and not deleted here, so its destructor does not run when
// static objects are torn down at exit.
VoiceManager& VoiceManager::shared() {
    static VoiceManager* manager = [] {
        Parts parts{
            &Clock::system(),
            [] { return std::make_unique<WhisperEngine>(); },
            std::make_unique<QtAudioInput>(),
            std::make_unique<X11TextPaster>(Clock::system()),
            SpeechModelStore(SpeechModelStore::defaultDocumentsFolder(),
                             SpeechModelStore::configuredDownloadUrl()),
            [](VoiceOverlayViewModel& viewModel) -> std::unique_ptr<DictationOverlay> {
                return std::make_unique<VoiceOverlayWindow>(viewModel);
            },
        };
        return new VoiceManager(std::move(parts));
    }();
    return *manager;
}

// The clock is kept by reference and must outlive the manager; clock and audio must not be null.
// The engine comes as a factory, so each attempt to load can start with a fresh one.
VoiceManager::VoiceManager(Parts parts, QObject* parent)
    : QObject(parent),
      m_clock(*parts.clock),
      m_createEngine(std::move(parts.createEngine)),
      m_audio(std::move(parts.audio)),
      m_paster(std::move(parts.paster)),
      m_models(std::move(parts.models)),
      m_createOverlay(std::move(parts.createOverlay)),
      m_stream(std::make_shared<Stream>(*this)) {
    HostLog::line(QStringLiteral("[VoiceManager] 🟢 Service initializing..."));
    // Must come before the connection below, because refreshAudioLevel() uses the view model
    // without checking that it exists.
    setupOverlay();
    connect(m_audio.get(), &AudioInput::bufferCaptured, this, &VoiceManager::refreshAudioLevel);
    // The start's load waits until the App shows its first page, which needs none of it.
    StartupGate::shared().whenOpen(this, [this] { loadModel(true); });
    HostLog::line(QStringLiteral("[VoiceManager] 🟢 Service initialized"));
}

VoiceManager::~VoiceManager() {
    m_audio->stop();
}

// The view model exists as soon as this returns, but the window is made later from the event loop.
// Code that uses the window must therefore cope with null, while the view model can be relied on.
void VoiceManager::setupOverlay() {
    log(QStringLiteral("[VoiceManager] 🖼️ Setting up overlay"));
    m_overlayViewModel = std::make_unique<VoiceOverlayViewModel>();
    const QPointer<VoiceManager> self(this);
    m_overlayViewModel->onScreenshotTaken = [self](const QRectF& rect) {
        if (self) {
            self->takeScreenshot(rect);
        }
    };
    m_overlayViewModel->onStopListening = [self] {
        if (self) {
            self->stopListening();
        }
    };
    // Without a factory dictation runs with no window; the view model still takes text and levels.
    if (!m_createOverlay) {
        return;
    }
    // With `this` as context the timer is dropped if the manager is destroyed first, so the bare
    // capture cannot dangle.
    QTimer::singleShot(0, this, [this] {
        log(QStringLiteral("[VoiceManager] 🖼️ Creating VoiceOverlayWindow on main thread"));
        m_overlayWindow = m_createOverlay(*m_overlayViewModel);
        log(QStringLiteral("[VoiceManager] 🖼️ Overlay window created"));
    });
}

void VoiceManager::showOverlay() {
    log(QStringLiteral("[VoiceManager] 🖼️ Showing overlay"));
    // A start can come before the window is made. Recording then goes on without it, as the caller
    // does not depend on the result.
    if (!m_overlayWindow) {
        log(QStringLiteral("[VoiceManager] ❌ Overlay window is nil!"));
        return;
    }
    const QString screen = m_overlayWindow->showOverlay();
    if (!screen.isEmpty()) {
        log(QStringLiteral("[VoiceManager] 🖥️ Showing on screen: ") + screen);
    }
}

void VoiceManager::hideOverlay() {
    log(QStringLiteral("[VoiceManager] 🖼️ Hiding overlay"));
    if (m_overlayWindow) {
        m_overlayWindow->hideOverlay();
    }
}

// Refused in whisperFlow mode, where the session is meant to end in a paste. The capture runs from
// the event loop, so the view's callback returns before the overlay is taken away.
void VoiceManager::takeScreenshot(const QRectF& rect) {
    if (m_currentMode == VoiceMode::whisperFlow) {
        log(QStringLiteral("[VoiceManager] 🚫 Screenshot blocked in Dezaziv Ivez mode"));
        return;
    }
    log(QStringLiteral("[VoiceManager] 📸 Taking screenshot of rect: ") + rectForm(rect));
    if (QGuiApplication::screens().isEmpty()) {
        return;
    }
    QTimer::singleShot(0, this, [this, rect] { captureScreenshot(rect); });
}

// The rectangle is taken by value since it is used after the wait. The order matters: overlay out,
// wait, grab, overlay back, then save.
QCoro::Task<> VoiceManager::captureScreenshot(QRectF rect) {
    const QPointer<VoiceManager> self(this);
    if (m_overlayWindow) {
        m_overlayWindow->setCapturing(true);
    }
    co_await m_clock.sleep(kCaptureDelay);
    if (!self) {
        co_return;
    }
    if (!m_overlayWindow) {
        // Only the window knows the display the rectangle lies on.
        co_return;
    }
    // The view's rectangle is turned into root coordinates first, as grabScreenArea() expects
    // those.
    const QImage image = m_overlayWindow->grabScreenArea(m_overlayWindow->screenArea(rect));
    // Comes before the image is checked, so a failed grab brings the overlay back as well.
    m_overlayWindow->setCapturing(false);
    if (!image.isNull()) {
        saveScreenshot(image);
    }
}

// A picture that is written is announced with its path and then ends the session. When encoding or
// writing fails, the dictation goes on.
void VoiceManager::saveScreenshot(const QImage& image) {
    const std::optional<QByteArray> png = PngEncoder::encode(image);
    if (!png || png->isEmpty()) {
        return;
    }
    const VoiceScreenshotFolder folder(VoiceScreenshotFolder::defaultPath());
    // Microseconds become seconds with a fraction: 1500000 gives 1.5.
    const double seconds = double(m_clock.now().microsecondsSinceEpoch()) / 1e6;
    QString error;
    const QString path = folder.write(*png, seconds, &error);
    // An empty path is the sign of failure, with the reason in `error`.
    if (path.isEmpty()) {
        log(QStringLiteral("[VoiceManager] 🔴 Failed to save screenshot: ") + error);
        return;
    }
    log(QStringLiteral("[VoiceManager] 💾 Screenshot saved to: ") + path);
    emitEvent({{QStringLiteral("type"), QStringLiteral("screenshot")}, {QStringLiteral("path"), path}});
    stopListening();
}

// Puts both channels on the messenger. The call handler holds a QPointer, and for a manager that
// is gone handleVoiceCall() throws instead of touching it.
void VoiceManager::setup(BinaryMessenger& messenger) {
    log(QStringLiteral("[VoiceManager] 🔧 Setup called"));
    m_methodChannel = std::make_unique<MethodChannel>(QString::fromLatin1(kMethodChannel), messenger);
    const QPointer<VoiceManager> self(this);
    m_methodChannel->setMethodCallHandler([self](const MethodCall& call) {
        if (self) {
            self->log(QStringLiteral("[VoiceManager] ⚡️ Closure invoked for method: ") + call.method);
        }
        return handleVoiceCall(self, call);
    });
    m_eventChannel = std::make_unique<EventChannel>(QString::fromLatin1(kEventChannel), messenger);
    m_eventChannel->setStreamHandler(m_stream);
}

// Having no arguments selects the standard mode, so a native start does not paste.
void VoiceManager::startListeningNatively() {
    log(QStringLiteral("[VoiceManager] 🎤 startListeningNatively called"));
    runDetached(startListening(std::nullopt));
}

void VoiceManager::stopListeningNatively() {
    log(QStringLiteral("[VoiceManager] 🛑 stopListeningNatively called"));
    stopListening();
}

// Only tells the store to cancel. State and status are put right in loadModel(), where the waiting
// download ends with an error of the kind `cancelled`.
void VoiceManager::cancelModelDownload() {
    log(QStringLiteral("[VoiceManager] ✋ Model download cancelled by the user"));
    m_models.cancel();
}

// Writes each line to the host's log and sends it to the App. emitEvent() must not call this in
// turn, or the two would recurse without end.
void VoiceManager::log(const QString& line) {
    HostLog::line(line);
    emitEvent({{QStringLiteral("type"), QStringLiteral("log")}, {QStringLiteral("message"), line}});
}

// The choice is made before log() is called, so the App's log event carries the same shortened
// form as the host's log.
void VoiceManager::logDictated(const QString& prefix, const QString& text) {
    // What the user said is their content: its words are written only at the debug level.
    log(HostLog::debugEnabled() ? prefix + text : prefix + QStringLiteral("%1 characters").arg(text.size()));
}

// The fallback name is what the log shows until a first engine has been created.
QString VoiceManager::engineName() const {
    return m_speechEngine ? m_speechEngine->name() : QStringLiteral("the speech engine");
}

// Keeps two lists: loadModel() looks in the local one to decide whether to download, while the
// available one also names the offered model. With nothing on disk they are [] and [kModelName].
void VoiceManager::fetchModels() {
    log(QStringLiteral("[VoiceManager] 📥 Fetching models..."));
    m_localModels = m_models.localModels();
    m_availableModels = m_localModels;
    log(QStringLiteral("[VoiceManager] 📂 Found locally: ") + listForm(m_localModels));
    // The one variant our model store offers; it marks none disabled.
    if (!m_availableModels.contains(QLatin1String(kModelName))) {
        m_availableModels.append(QString::fromLatin1(kModelName));
    }
    log(QStringLiteral("[VoiceManager] 🌍 Available models: ") + listForm(m_availableModels));
    m_listed = true;
}

// Creates an engine, finds or downloads the model, loads it and prewarms it; only then is the
// state `loaded`. Any failure returns it to `unloaded`, so a later start tries again. With
// `silent`, status events are held back unless a start arrives during the load.
QCoro::Task<> VoiceManager::loadModel(bool silent) {
    // One load at a time: a start during a load is queued behind it instead.
    if (m_loadRunning || m_modelState == ModelState::loaded) {
        co_return;
    }
    m_loadRunning = true;
    // startListening() sets this flag just before it calls here with silent false. Clearing it
    // loses nothing then, as !silent alone lets the events through, and the request itself is in
    // m_pendingStartRequest.
    m_startQueuedDuringLoad = false;
    if (!m_listed) {
        fetchModels();
    }
    const QPointer<VoiceManager> self(this);
    const QString modelName = QString::fromLatin1(kModelName);
    log(QStringLiteral("[VoiceManager] 🤖 Initializing %1... (silent: %2)")
            .arg(engineName(), silent ? QStringLiteral("true") : QStringLiteral("false")));
    m_modelState = ModelState::loading;
    if (!silent) {
        emitStatus(QStringLiteral("loading_model"));
    }
    try {
        // No factory and a factory that returns null both end in the error below, and so in the
        // same handling as a failed load.
        std::unique_ptr<SpeechEngine> created = m_createEngine ? m_createEngine() : nullptr;
        if (!created) {
            throw SpeechEngineError("the speech engine could not be created");
        }
        m_speechEngine = std::move(created);
        // Stays valid across the waits while the manager lives, because m_loadRunning keeps a
        // second load from replacing the engine.
        SpeechEngine* engine = m_speechEngine.get();
        log(QStringLiteral("[VoiceManager] ⬇️ Checking/Downloading model: ") + modelName);
        QString folder;
        if (m_localModels.contains(modelName)) {
            log(QStringLiteral("[VoiceManager] 📂 Model found locally"));
            folder = m_models.variantFolder(modelName);
        } else {
            log(QStringLiteral("[VoiceManager] ☁️ Downloading model..."));
            // The App shows the share received; one event for each whole percent is plenty.
            auto lastPercent = std::make_shared<qint64>(-1);
            m_models.setProgressHandler([self, lastPercent](qint64 received, qint64 total) {
                // 512 of 2048 bytes gives 25. An unknown total gives 0 throughout and so a single
                // event. Because lastPercent starts at -1, the first report is sent even at 0
                // percent.
                const qint64 percent = total > 0 ? received * 100 / total : 0;
                if (self && percent != *lastPercent) {
                    *lastPercent = percent;
                    self->emitEvent({{QStringLiteral("type"), QStringLiteral("model_download")},
                                     {QStringLiteral("received"), received},
                                     {QStringLiteral("total"), total}});
                }
            });
            folder = co_await m_models.download();
            // The manager may be gone after any wait, and then neither members nor log() may be
            // touched.
            if (!self) {
                co_return;
            }
        }
        log(QStringLiteral("[VoiceManager] 📂 Loading model from: ") + folder);
        co_await engine->loadModels(folder);
        if (!self) {
            co_return;
        }
        co_await engine->prewarmModels();
        if (!self) {
            co_return;
        }
    } catch (const std::exception& error) {
        // An exception can also arrive after the manager was destroyed, so this check comes before
        // the log line.
        if (!self) {
            co_return;
        }
        log(QStringLiteral("[VoiceManager] 🔴 %1 initialization failed: %2")
                .arg(engineName(), QString::fromUtf8(error.what())));
        // Both must be reset on every failure: with m_loadRunning left true, no later start could
        // load the model.
        m_modelState = ModelState::unloaded;
        m_loadRunning = false;
        const auto* download = dynamic_cast<const SpeechModelDownloadError*>(&error);
        if (download && download->kind() == SpeechModelDownloadError::Kind::cancelled) {
            // The user gave the download up: nothing failed that they need to be told of.
            m_pendingStartRequest = false;
            emitStatus(QStringLiteral("model_download_cancelled"));
            co_return;
        }
        // A queued start is dropped with the failure, so the App leaves its loading mode. Whether a
        // start still waits tells the App whether the user is there to be shown the failure.
        if (!silent || m_startQueuedDuringLoad) {
            // When a silent load fails and nobody asked to start, nothing is sent. When the user
            // started and then stopped during it, the event goes out with `awaited` false. That
            // value must be read before the request is cleared below.
            emitStatus(QStringLiteral("error_loading_model"),
                       {{QStringLiteral("message"), loadFailureMessage(error)},
                        {QStringLiteral("awaited"), m_pendingStartRequest}});
        }
        m_pendingStartRequest = false;
        co_return;
    }
    // Set before the queued start runs; otherwise startListening() would find the model not ready
    // and queue itself again.
    m_modelState = ModelState::loaded;
    m_loadRunning = false;
    log(QStringLiteral("[VoiceManager] ✅ %1 Ready!").arg(engineName()));
    // A start during the silent load showed the App its loading card, which this ends, stopped or not.
    if (!silent || m_startQueuedDuringLoad) {
        emitStatus(QStringLiteral("model_loaded"));
    }
    if (m_pendingStartRequest) {
        log(QStringLiteral("[VoiceManager] 🚀 Executing pending start request..."));
        // Cleared first, so that the request is carried out once.
        m_pendingStartRequest = false;
        std::optional<QVariantMap> arguments;
        // Only the mode of the queued start was kept, so the arguments are built anew from it; the
        // standard mode needs none.
        if (m_pendingMode == VoiceMode::whisperFlow) {
            arguments = QVariantMap{{QStringLiteral("mode"), QStringLiteral("whisperFlow")}};
        }
        runDetached(startListening(arguments));
    }
}

// Answers true when recording began, was already running, or was queued behind a load, so true
// does not mean that audio is being captured yet. Problems with the microphone are thrown to the
// caller. The arguments are taken by value because they are read after a possible wait.
QCoro::Task<QVariant> VoiceManager::startListening(std::optional<QVariantMap> arguments) {
    const QPointer<VoiceManager> self(this);
    log(QStringLiteral("[VoiceManager] 🎤 startListening called with args: ") + argumentsForm(arguments));
    // A start during the last pass of the previous session waits for its text and paste.
    while (m_finishing) {
        // Waits in a loop because another waiting start may resume first, and its session may
        // already be finishing again when this one gets its turn.
        co_await qCoro(this, &VoiceManager::sessionFinished);
        if (!self) {
            co_return false;
        }
    }
    // A second start does not change the mode of the session under way.
    if (m_isRecording) {
        log(QStringLiteral("[VoiceManager] 🎤 Already listening"));
        co_return true;
    }
    // A missing mode or one that is not a string fails the type test, and any text other than
    // exactly "whisperFlow" selects the standard mode.
    const bool whisperFlow = arguments &&
                             arguments->value(QStringLiteral("mode")).typeId() == QMetaType::QString &&
                             arguments->value(QStringLiteral("mode")).toString() == u"whisperFlow";
    const VoiceMode mode = whisperFlow ? VoiceMode::whisperFlow : VoiceMode::standard;
    // Set even when the start is only queued, so that a stop during the load reports the mode that
    // was asked for.
    m_currentMode = mode;
    log(whisperFlow ? QStringLiteral("[VoiceManager] 🚀 Mode set to: Dezaziv Ivez")
                    : QStringLiteral("[VoiceManager] 🚀 Mode set to: Standard"));
    if (m_modelState == ModelState::loaded) {
        if (!m_speechEngine) {
            log(QStringLiteral("[VoiceManager] 🔴 The model is loaded but no whisper.cpp engine exists"));
            throw PlatformException(QStringLiteral("INTERNAL_ERROR"),
                                    QStringLiteral("The whisper.cpp engine instance is missing"));
        }
        beginRecording(mode);
        co_return true;
    }
    log(QStringLiteral("[VoiceManager] ⚠️ %1 not ready yet, state: %2")
            .arg(engineName(), toString(m_modelState)));
    // Noted before loadModel() is called: the coroutine begins at once, and its end looks at these
    // members to see whether a start is waiting.
    m_pendingStartRequest = true;
    m_startQueuedDuringLoad = true;
    m_pendingMode = mode;
    // The load under way may be silent, so the App is told of it here; a new load sends this
    // status itself.
    if (m_modelState == ModelState::loading) {
        log(QStringLiteral("[VoiceManager] ⏳ Already loading. Emitting status to ensure UI shows overlay."));
        emitStatus(QStringLiteral("loading_model"));
        log(QStringLiteral("[VoiceManager] 📌 Queuing pending start request..."));
    } else {
        log(QStringLiteral("[VoiceManager] 🔁 Setting up %1 again").arg(engineName()));
        loadModel(false);
    }
    co_return true;
}

// Asks for permission and starts the audio before any session state changes. If either fails, an
// exception leaves the manager not recording and the overlay unshown.
void VoiceManager::beginRecording(VoiceMode mode) {
    if (!m_audio->requestPermission()) {
        log(QStringLiteral("[VoiceManager] 🔴 Microphone permission denied"));
        throw PlatformException(QStringLiteral("PERMISSION_DENIED"),
                                QStringLiteral("Microphone permission denied"));
    }
    if (const std::optional<QString> failure = m_audio->start()) {
        log(QStringLiteral("[VoiceManager] 🔴 Failed to start recording: ") + *failure);
        throw PlatformException(QStringLiteral("RECORDING_ERROR"),
                                QStringLiteral("Failed to start recording: ") + *failure);
    }
    m_isRecording = true;
    m_currentMode = mode;
    // The mark up to which the buffer has been given to a pass; everything behind it counts as new
    // audio.
    m_lastBufferSize = 0;
    showOverlay();
    // The texts of the previous session are cleared before the loop starts, or its words would be
    // joined to the new ones.
    m_overlayViewModel->setTranscribedText(QString());
    m_currentText.clear();
    m_confirmedText.clear();
    m_hypothesisText.clear();
    log(QStringLiteral("[VoiceManager] 🔄 Starting realtime transcription loop"));
    // Each session gets its own number, by which a loop left over from an earlier one knows to
    // end.
    runRealtimeLoop(++m_session);
    emitStatus(QStringLiteral("listening"));
}

// If a session stops and a new one starts while this loop sleeps, m_isRecording is true again on
// waking. The number then differs, say 2 against 1, and the old loop ends instead of running
// beside the new one.
QCoro::Task<> VoiceManager::runRealtimeLoop(quint64 session) {
    const QPointer<VoiceManager> self(this);
    while (self && m_isRecording && m_session == session) {
        // The try block is inside the loop, so an error in one pass is logged and the next pass
        // still gets its turn.
        try {
            co_await transcribeLatestAudio();
        } catch (const std::exception& error) {
            if (self) {
                log(QStringLiteral("[VoiceManager] 🔴 Transcription loop error: ") +
                    QString::fromUtf8(error.what()));
            }
        }
    }
    if (self) {
        log(QStringLiteral("[VoiceManager] ⏹️ Realtime loop ended"));
    }
}

// Makes one turn of the loop: either a pass or a short sleep. The sleep also gives control back to
// the event loop, without which the caller would spin.
QCoro::Task<> VoiceManager::transcribeLatestAudio() {
    const auto count = qint64(m_audio->samples().size());
    const double seconds = float(count - m_lastBufferSize) / float(kSampleRate);
    // The voice test looks only at the stretch since the last pass, so silence after speech does
    // not cause the same words to be transcribed again.
    if (!m_speechEngine || seconds < kMinimumNewSeconds || !m_audio->hasVoice(seconds, kSilenceThreshold)) {
        co_await m_clock.sleep(kPoll);
        co_return;
    }
    co_await transcribePass();
}

// Transcribes the whole buffer, not just the new part, so open words are read again with more
// context. The result goes through keepWithinBound(), and passFinished is sent however the pass
// ends, as finishSession() may be waiting for it.
QCoro::Task<> VoiceManager::transcribePass() {
    const QPointer<VoiceManager> self(this);
    const qint64 transcribedBefore = m_lastBufferSize;
    // Moved forward before the wait: samples that arrive while the engine works lie behind the
    // mark and count as new for the next pass.
    m_lastBufferSize = qint64(m_audio->samples().size());
    // The engine gets its own copy, since recording goes on and the buffer changes during the
    // pass.
    std::vector<float> samples = m_audio->samples();
    const double seconds = double(samples.size()) / kSampleRate;
    m_passRunning = true;
    m_passCancelled = false;
    std::vector<TranscriptionSegment> segments;
    try {
        segments = co_await m_speechEngine->transcribe(std::move(samples), DecodingOptions{});
    } catch (...) {
        if (!self) {
            co_return;
        }
        // Cleared before the signal, because finishSession() tests this flag again when it wakes.
        m_passRunning = false;
        // Copied before the signal: finishSession() may go on from there and start a new pass,
        // which resets the member. The mark is put back before the signal too, since the closing
        // pass measures its new audio from it.
        const bool cancelled = m_passCancelled;
        if (cancelled) {
            // Its audio is still to be transcribed.
            m_lastBufferSize = transcribedBefore;
        }
        Q_EMIT passFinished();
        if (cancelled) {
            co_return;
        }
        // The mark stays forward after a real error, so the loop waits for another second of audio
        // instead of repeating the pass at once. The samples remain in the buffer for that next
        // pass.
        throw;
    }
    if (!self) {
        co_return;
    }
    m_passRunning = false;
    // Done before the signal, so that whoever waits for the pass finds its text and the moved
    // mark.
    keepWithinBound(segments, seconds);
    Q_EMIT passFinished();
}

// Splits the segments into a leading part that is settled, whose text is kept and audio dropped,
// and a rest that the next pass reads again. Up to 30 seconds nothing settles, and from 60 on
// everything does.
void VoiceManager::keepWithinBound(const std::vector<TranscriptionSegment>& segments, double seconds) {
    std::size_t settled = 0;
    if (seconds >= kHardBoundSeconds) {
        settled = segments.size();
    } else if (seconds > kBoundSeconds) {
        // With 40 seconds of audio the limit is 35: of segments ending at 12, 33 and 38 the first
        // two settle. The loop stops at the first that does not, so confirmed text has no gaps.
        while (settled < segments.size() && segments[settled].endSeconds <= seconds - kSettledSeconds) {
            ++settled;
        }
    }
    const std::vector<TranscriptionSegment> confirmed(segments.begin(),
                                                      segments.begin() + std::ptrdiff_t(settled));
    const std::vector<TranscriptionSegment> rest(segments.begin() + std::ptrdiff_t(settled), segments.end());
    if (settled > 0) {
        m_confirmedText = (m_confirmedText + u' ' + joinedText(confirmed)).trimmed();
        // When all segments are settled the whole length of the pass goes, with any silence after
        // the last word. Otherwise the cut is where the last confirmed segment ends, 33 seconds in
        // the example.
        const double cutSeconds = settled == segments.size() ? seconds : confirmed.back().endSeconds;
        // Limited to what the buffer holds, as rounding or a segment's end time could point past
        // it.
        const auto cut =
            std::min<qint64>(qint64(cutSeconds * kSampleRate), qint64(m_audio->samples().size()));
        m_audio->dropSamples(std::size_t(cut));
        // The mark moves with the front of the buffer: at 40 seconds with 33 cut off it becomes 7.
        // Left as it was, it would hide the next 33 seconds of new audio.
        m_lastBufferSize = std::max<qint64>(0, m_lastBufferSize - cut);
    }
    // Replaced, not appended, as each pass reads the open part from its beginning.
    m_hypothesisText = joinedText(rest);
    emitText((m_confirmedText + u' ' + m_hypothesisText).trimmed());
}

// Each event carries the full text of the session so far and takes the place of the one before. An
// empty result is skipped, so the last words stay on show and remain in m_currentText for the
// paste.
void VoiceManager::emitText(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    m_currentText = text;
    logDictated(QStringLiteral("[VoiceManager] 🗣️ Text: "), text);
    m_overlayViewModel->updateTranscribedText(text);
    emitEvent({{QStringLiteral("type"), QStringLiteral("text")},
               {QStringLiteral("text"), text},
               {QStringLiteral("isFinal"), false}});
}

// Ends recording at once and leaves the remaining words to finishSession(). Calling it with no
// session is allowed, and a second call while one is finishing does not start another closing
// pass.
void VoiceManager::stopListening() {
    log(QStringLiteral("[VoiceManager] 🛑 stopListening called"));
    // Also withdraws a start that waits for the model; the load itself goes on.
    m_pendingStartRequest = false;
    // Remembered before the flag is cleared, to tell a real end from a stop without a session.
    const bool endedSession = m_isRecording;
    m_isRecording = false;
    m_audio->stop();
    // Hidden from the event loop because this can be called from the overlay's own callback.
    QTimer::singleShot(0, this, &VoiceManager::hideOverlay);
    if (!endedSession) {
        emitStopped(m_currentMode);
        return;
    }
    // Holds new starts back until finishSession() is done, since they would clear the text and
    // change the mode.
    m_finishing = true;
    // The closing pass covers all the audio, so the live pass under way would only delay it.
    if (m_passRunning && m_speechEngine) {
        // Set before the cancel call, so transcribePass() sees it when the engine's exception
        // arrives and does not take it for an error.
        m_passCancelled = true;
        m_speechEngine->cancelTranscription();
    }
    finishSession(m_currentMode == VoiceMode::whisperFlow);
}

// In standard mode `stopped` is sent at once and later words still follow as text events. With a
// paste it is sent last, so the App hears of the end after the text went out.
QCoro::Task<> VoiceManager::finishSession(bool paste) {
    const QPointer<VoiceManager> self(this);
    if (!paste) {
        emitStopped(VoiceMode::standard);
    }
    // Two passes must not overlap: they share the mark and the flags, and the cancelled one first
    // has to put the mark back.
    while (m_passRunning) {
        co_await qCoro(this, &VoiceManager::passFinished);
        if (!self) {
            co_return;
        }
    }
    // The words since the last pass would be lost without one more.
    const double seconds = double(qint64(m_audio->samples().size()) - m_lastBufferSize) / kSampleRate;
    // Any voice after the mark is enough here, even less than the second that a live pass asks
    // for.
    if (m_speechEngine && seconds > 0 && m_audio->hasVoice(seconds, kSilenceThreshold)) {
        try {
            // When this pass fails, the session still ends and the text of the earlier passes is
            // pasted.
            co_await transcribePass();
        } catch (const std::exception& error) {
            if (self) {
                log(QStringLiteral("[VoiceManager] 🔴 Transcription loop error: ") +
                    QString::fromUtf8(error.what()));
            }
        }
        if (!self) {
            co_return;
        }
    }
    if (paste) {
        co_await pasteText();
        if (!self) {
            co_return;
        }
        emitStopped(VoiceMode::whisperFlow);
    }
    // Cleared before the signal, because a waiting startListening() checks the flag again when it
    // wakes.
    m_finishing = false;
    Q_EMIT sessionFinished();
}

// Takes the text of the last emitText(), trimmed. The local copy is needed because the member is
// emptied before the wait.
QCoro::Task<> VoiceManager::pasteText() {
    const QString text = m_currentText.trimmed();
    // Pasted once: a later stop never pastes this text somewhere else.
    m_currentText.clear();
    if (text.isEmpty()) {
        log(QStringLiteral("[VoiceManager] ⚠️ No text to paste"));
        co_return;
    }
    logDictated(QStringLiteral("[VoiceManager] 📋 Copying to clipboard: "), text);
    const QPointer<VoiceManager> self(this);
    co_await m_paster->paste(text);
    if (self) {
        log(QStringLiteral("[VoiceManager] ⌨️ Simulating Ctrl+V"));
    }
}

// `details` is a copy that is filled in here; the keys type and status overwrite any given by the
// caller.
void VoiceManager::emitStatus(const QString& status, QVariantMap details) {
    details.insert(QStringLiteral("type"), QStringLiteral("status"));
    details.insert(QStringLiteral("status"), status);
    emitEvent(details);
}

void VoiceManager::emitStopped(VoiceMode mode) {
    emitStatus(QStringLiteral("stopped"),
               {{QStringLiteral("mode"), mode == VoiceMode::whisperFlow ? QStringLiteral("whisperFlow")
                                                                        : QStringLiteral("standard")}});
}

// Without a listener the event is dropped, not kept for later.
void VoiceManager::emitEvent(const QVariantMap& event) {
    if (m_eventSink) {
        m_eventSink->success(event);
    }
}

// Runs for each captured buffer and passes on only the newest level, scaled: 0.05 becomes 0.5. The
// test for an empty list is needed because back() on an empty vector is undefined.
void VoiceManager::refreshAudioLevel() {
    const std::vector<float>& energies = m_audio->energies();
    if (m_speechEngine && !energies.empty()) {
        m_overlayViewModel->updateAudioLevel(energies.back() * kLevelScale);
    }
}
