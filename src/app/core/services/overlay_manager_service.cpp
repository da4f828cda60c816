/*
 * Drives the floating panel, the tray icon, the global hot keys and the normal window from one
 * current mode. Hot keys, tray clicks and menu choices mostly end in toggleOverlay(), which picks
 * the next mode and asks the host over a method channel to show or hide; if that call fails, the
 * window control does it locally. The voice client feeds in a loading flag and later statuses, and
 * the host reports its own panel changes back. initialize() must run before any of these inputs
 * arrive, and dispose() cuts them off and freezes the mode.
 */
#include "core/services/overlay_manager_service.h"

#include "core/binding/app_binding.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/native_voice_service.h"
#include "platform/config/app_config.h"
#include "platform/time/clock.h"

#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "platform/desktop/global_hot_keys.h"
#include "platform/desktop/qt_tray_icon.h"
#include "platform/desktop/qt_window_control.h"
#include "platform/desktop/tray_icon.h"
#include "platform/desktop/window_control.h"
#include "platform/desktop/x11_global_hot_keys.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// The size configureNormalWindow() applies, and the wait between the host's successful
// showNormalWindow and that call.
constexpr QSize kNormalWindowSize{800, 1000};
constexpr std::chrono::milliseconds kNormalWindowDelay{1000};

QString modeText(AppMode mode) {
    switch (mode) {
        case AppMode::normal:
            return QStringLiteral("AppMode.normal");
        case AppMode::overlay:
            return QStringLiteral("AppMode.overlay");
        case AppMode::voice:
            return QStringLiteral("AppMode.voice");
        case AppMode::loading:
            return QStringLiteral("AppMode.loading");
        case AppMode::tray:
            return QStringLiteral("AppMode.tray");
    }
    // Reached only by a value that no case names; the log line then shows an empty mode.
    return {};
}

}  // namespace

OverlayManagerService& OverlayManagerService::instance() {
    // Held through a plain pointer that is not deleted here, so the destructor does not run for
    // this instance at exit; quitApplication() calls dispose() itself.
    static OverlayManagerService* service = [] {
        const AppConfig& config = AppConfig::current();
        Parts parts;
        parts.messenger = &AppBinding::messenger();
        parts.window = new QtWindowControl([] { return static_cast<QWidget*>(&AppBinding::view()); });
        parts.tray = new QtTrayIcon;
        parts.hotKeys = new X11GlobalHotKeys;
        parts.voice = &NativeVoiceService::instance();
        parts.clock = &Clock::system();
        parts.keys = OverlayHotKeys{config.overlayHotKey(), config.voiceHotKey(), config.whisperFlowHotKey()};
        parts.trayIconPath = QStringLiteral(":/assets/icons/tray_icon.png");
        return new OverlayManagerService(parts);
    }();
    return *service;
}

// Only builds the channel and the mode notifier; nothing is connected until initialize(). The
// messenger must not be null, and m_parts has to be initialised before m_channel, which reads it.
// The notifier is a child of this object, so Qt deletes it.
OverlayManagerService::OverlayManagerService(Parts parts, QObject* parent)
    : QObject(parent),
      m_parts(std::move(parts)),
      m_channel(
          std::make_unique<MethodChannel>(QString::fromLatin1(OverlayChannel::kName), *m_parts.messenger)),
      m_modeNotifier(new AppModeNotifier(AppMode::normal, this)) {}

OverlayManagerService::~OverlayManagerService() {
    dispose();
}

// The mode is written only through here. Once dispose() has run the call does nothing, so a
// coroutine that resumes late cannot change the mode any more.
void OverlayManagerService::setMode(AppMode mode) {
    if (m_modeNotifier && !m_disposed) {
        m_modeNotifier->setValue(mode);
    }
}

// Runs through without suspending; a call after a completed one returns at once, which keeps
// signals from being connected twice. The listeners are in place before the window is first shown.
QCoro::Task<> OverlayManagerService::initialize() {
    if (m_initialized) {
        co_return;
    }
    m_parts.window->ensureInitialized();
    m_parts.window->setPreventClose(true);
    try {
        // A missing icon is only logged, and the rest of the setup goes on.
        m_parts.tray->setIcon(m_parts.trayIconPath);
    } catch (...) {
        logDebug(QStringLiteral("Tray icon not found: ") + exceptionText(std::current_exception()));
    }
    m_parts.hotKeys->unregisterAll();
    m_connections.append(connect(m_parts.window, &WindowControl::closeRequested, this,
                                 &OverlayManagerService::handleCloseRequest));
    // A left click acts like the overlay hot key: it shows the panel, or hides it if it is already
    // up.
    m_connections.append(connect(m_parts.tray, &TrayIcon::leftMouseDown, this,
                                 [this] { detach(toggleOverlay(AppMode::overlay)); }));
    m_connections.append(
        connect(m_parts.tray, &TrayIcon::rightMouseDown, this, [this] { m_parts.tray->popUpMenu(); }));
    m_connections.append(
        connect(m_parts.tray, &TrayIcon::menuItemClicked, this, &OverlayManagerService::handleMenuItem));
    m_connections.append(connect(m_parts.voice, &NativeVoiceService::isLoadingChanged, this,
                                 &OverlayManagerService::handleLoadingState));
    setupVoiceStatusListener();
    showTrayMenu();
    setupMethodChannelListener();
    registerHotKeys();
    // Comes last, so the service starts in the normal mode with its window shown and focused.
    configureNormalWindow();
    m_initialized = true;
}

// Registers the three hot keys from one table. Each row has its own try block, so a key that is
// malformed or refused is logged and the others still get registered.
void OverlayManagerService::registerHotKeys() {
    struct Row {
        QString sequence;
        std::function<void()> onKeyDown;
        QString registered;
        QString failed;
        QString hint;
    };
    // The callbacks capture a bare this, so they must not outlive the service; dispose()
    // unregisters them. An empty hint means that a failure logs one line only.
    const QList<Row> rows{
        {m_parts.keys.overlay,
         [this] {
             logDebug(QStringLiteral("🔥 Global hotkey triggered: ") + m_parts.keys.overlay);
             detach(toggleOverlay(AppMode::overlay));
         },
         QStringLiteral("✅ Global hotkey registered: %1 (system-wide)"),
         QStringLiteral("❌ Failed to register global hotkey: "),
         QStringLiteral("⚠️  Make sure no other program holds the key")},
        {m_parts.keys.voice,
         [this] {
             logDebug(QStringLiteral("🎤 Voice hotkey triggered: ") + m_parts.keys.voice);
             detach(toggleOverlay(AppMode::voice));
         },
         QStringLiteral("✅ Voice hotkey registered: %1 (system-wide)"),
         QStringLiteral("❌ Failed to register voice hotkey: "),
         {}},
        {m_parts.keys.whisperFlow,
         [this] {
             logDebug(QStringLiteral("🤫 Dezaziv Ivez hotkey triggered: ") + m_parts.keys.whisperFlow);
             triggerWhisperFlow();
         },
         QStringLiteral("✅ Dezaziv Ivez hotkey registered: %1 (system-wide)"),
         QStringLiteral("❌ Failed to register Dezaziv Ivez hotkey: "),
         {}},
    };
    const UuidGenerator uuids;
    for (const Row& row : rows) {
        try {
            const std::optional<HotKeySequence> sequence = HotKeySequence::parse(row.sequence);
            // Thrown into the catch block below, so an unreadable sequence and a refused
            // registration are logged the same way.
            if (!sequence) {
                throw std::invalid_argument(("not a key sequence: " + row.sequence).toStdString());
            }
            m_parts.hotKeys->registerHotKey(uuids.v4(), *sequence, row.onKeyDown);
            logDebug(row.registered.arg(row.sequence));
        } catch (...) {
            logError(row.failed + exceptionText(std::current_exception()));
            if (!row.hint.isEmpty()) {
                logError(row.hint);
            }
        }
    }
}

// Works out the next step from the requested and the current mode. From tray, a request for
// overlay sets overlay and shows the panel; the same request again finds mode == current, hides it
// and returns to tray.
QCoro::Task<> OverlayManagerService::toggleOverlay(AppMode mode) {
    const AppMode current = currentMode();
    // The mode alone is not enough: if the overlay key is pressed during dictation, the mode
    // becomes overlay while the host still listens. isListening() makes the next voice press stop
    // that dictation instead of starting another.
    if (mode == AppMode::voice && (current == AppMode::voice || m_parts.voice->isListening())) {
        // Pressed again while dictating: stop, so the microphone is never left recording.
        detach(m_parts.voice->stopListening());
        co_await hideOverlay();
        co_return;
    }
    // The loading panel is the overlay too: its hot key hides it at the first press.
    if (mode == current || (mode == AppMode::overlay && current == AppMode::loading)) {
        co_await hideOverlay();
        co_return;
    }
    if (mode == AppMode::voice) {
        setMode(AppMode::voice);
        detach(m_parts.voice->startListening());
        // hideOverlay() would not do here, as it sets the tray mode: a second voice press before
        // "listening" arrived would then start again instead of stopping.
        co_await hideOverlayWindowOnly();
        co_return;
    }
    // Set before the host is asked to show the panel, because the handler for onOverlayModeChanged
    // keeps a loading mode it finds but would replace tray with overlay.
    setMode(mode);
    // The model loads while the user works on in the application in front, which keeps the keyboard.
    co_await showOverlay(mode != AppMode::loading);
}

// Turns an exception from the host into false, so that callers can fall back on the window
// control. `failure` is read after the suspension, so it must point to text that outlives the
// call, such as a literal.
QCoro::Task<bool> OverlayManagerService::callHost(const char* method, const char* failure,
                                                  QVariant arguments) {
    const QString name = QString::fromLatin1(method);
    try {
        co_await m_channel->invokeMethod(name, std::move(arguments));
        co_return true;
    } catch (...) {
        logDebug(QString::fromLatin1(failure) + exceptionText(std::current_exception()));
        co_return false;
    }
}

// Leaves the mode to the caller or to the host's onOverlayModeChanged. The host gets no arguments
// in the ordinary case and {takeFocus: false} when the keyboard should stay where it is.
QCoro::Task<> OverlayManagerService::showOverlay(bool takeFocus) {
    // The service may be destroyed while the host answers; the guard is checked before any member
    // is used again.
    QPointer self(this);
    const QVariant arguments =
        takeFocus ? QVariant() : QVariant(QVariantMap{{QStringLiteral("takeFocus"), false}});
    const bool shown = co_await callHost("showOverlayAnimated", "Error showing overlay: ", arguments);
    if (self && !shown) {
        m_parts.window->show();
        m_parts.window->focus();
    }
}

QCoro::Task<> OverlayManagerService::hideOverlay() {
    QPointer self(this);
    const bool hidden = co_await callHost("hideOverlayAnimated", "Error hiding overlay: ");
    if (!self) {
        co_return;
    }
    if (!hidden) {
        m_parts.window->hide();
    }
    // Set whether the host or the fallback hid the window, so the next overlay press shows the
    // panel again.
    setMode(AppMode::tray);
}

// Hides the window but keeps the mode, so a dictation can go on in voice mode without a visible
// panel.
QCoro::Task<> OverlayManagerService::hideOverlayWindowOnly() {
    QPointer self(this);
    const bool hidden = co_await callHost("hideOverlayAnimated", "Error hiding overlay window only: ");
    if (self && !hidden) {
        m_parts.window->hide();
    }
}

// Hides the window before the host is told. The host call is not caught here: an exception leaves
// the coroutine, and the mode becomes tray only after a call that succeeded.
QCoro::Task<> OverlayManagerService::minimizeToTray() {
    m_parts.window->hide();
    showTrayMenu();
    QPointer self(this);
    co_await m_channel->invokeMethod(QStringLiteral("minimizeToTray"));
    if (self) {
        setMode(AppMode::tray);
    }
}

// If the host shows the window, size, title bar and mode follow one second later through
// configureNormalWindow(); if the call fails, the window is shown and focused locally and the
// coroutine ends.
QCoro::Task<> OverlayManagerService::showNormalWindow() {
    QPointer self(this);
    const bool shown = co_await callHost("showNormalWindow", "Error showing normal window: ");
    if (!self) {
        co_return;
    }
    if (!shown) {
        m_parts.window->show();
        m_parts.window->focus();
        co_return;
    }
    co_await m_parts.clock->sleep(kNormalWindowDelay);
    // The sleep is a second suspension, so the guard has to be checked again.
    if (self) {
        configureNormalWindow();
    }
}

// Disposes first, so that no hot key, status or resuming coroutine acts while the host shuts down.
// The channel object survives dispose(), which only clears its handler, so the request can still
// be sent.
QCoro::Task<> OverlayManagerService::quitApplication() {
    dispose();
    try {
        co_await m_channel->invokeMethod(QStringLiteral("quitApplication"));
    } catch (...) {
        logDebug(QStringLiteral("Error quitting: ") + exceptionText(std::current_exception()));
        // If the host cannot be asked to quit, the process ends itself.
        std::exit(0);
    }
}

void OverlayManagerService::configureNormalWindow() {
    m_parts.window->setSize(kNormalWindowSize);
    m_parts.window->show();
    m_parts.window->focus();
    m_parts.window->setAlwaysOnTop(false);
    m_parts.window->setSkipTaskbar(false);
    m_parts.window->setTitleBarNormal();
    setMode(AppMode::normal);
}

// The keys must match those compared in handleMenuItem(), where an unknown key does nothing. The
// overlay row shows the configured hot key in brackets.
void OverlayManagerService::showTrayMenu() {
    m_parts.tray->setMenu({
        {QStringLiteral("start_voice"), QStringLiteral("Start Voice Transcription")},
        {{}, {}, true},
        {QStringLiteral("show_overlay"), QStringLiteral("Show Overlay (") + m_parts.keys.overlay + u')'},
        {QStringLiteral("hide_overlay"), QStringLiteral("Hide Overlay")},
        {QStringLiteral("show_window"), QStringLiteral("Show Window")},
        {QStringLiteral("minimize_to_tray"), QStringLiteral("Minimize to Tray")},
        {{}, {}, true},
        {QStringLiteral("quit"), QStringLiteral("Quit Quillox")},
    });
}

// start_voice toggles, so choosing it during a dictation stops it. show_overlay calls
// showOverlay() directly, so choosing it twice does not hide the panel.
void OverlayManagerService::handleMenuItem(const QString& key) {
    if (key == u"start_voice") {
        detach(toggleOverlay(AppMode::voice));
    } else if (key == u"show_overlay") {
        detach(showOverlay());
    } else if (key == u"hide_overlay") {
        detach(hideOverlay());
    } else if (key == u"show_window") {
        detach(showNormalWindow());
    } else if (key == u"minimize_to_tray") {
        detach(minimizeToTray());
    } else if (key == u"quit") {
        detach(quitApplication());
    }
}

// Closing the window does not quit. With a tray it goes to the tray mode; without one it is
// minimised and the mode stays as it was.
void OverlayManagerService::handleCloseRequest() {
    if (!m_parts.tray->isAvailable()) {
        // Without a tray a hidden window could not be found again.
        logDebug(QStringLiteral("No system tray: minimising the window instead of hiding it"));
        m_parts.window->minimize();
        return;
    }
    detach(minimizeToTray());
}

// Follows panel changes reported by the host. Other methods and a missing or null isOverlay are
// ignored, while arguments of the wrong type throw. The handler holds a QPointer, so a call after
// the service is gone returns an empty value.
void OverlayManagerService::setupMethodChannelListener() {
    QPointer self(this);
    m_channel->setMethodCallHandler([self](const MethodCall& call) -> QCoro::Task<QVariant> {
        if (!self || call.method != u"onOverlayModeChanged") {
            co_return QVariant();
        }
        if (call.arguments.typeId() != QMetaType::QVariantMap) {
            throw std::invalid_argument("onOverlayModeChanged needs a map");
        }
        const QVariant isOverlay = call.arguments.toMap().value(QStringLiteral("isOverlay"));
        if (!isOverlay.isValid() || isOverlay.isNull()) {
            co_return QVariant();
        }
        if (isOverlay.typeId() != QMetaType::Bool) {
            throw std::invalid_argument("isOverlay must be a boolean");
        }
        // Voice and loading use the same panel, so a report that it is shown must not turn them
        // into overlay. A report of false sets tray from whatever mode is current.
        if (isOverlay.toBool()) {
            const AppMode mode = self->currentMode();
            if (mode != AppMode::voice && mode != AppMode::loading) {
                self->setMode(AppMode::overlay);
            }
        } else {
            self->setMode(AppMode::tray);
        }
        co_return QVariant();
    });
}

void OverlayManagerService::setupVoiceStatusListener() {
    m_connections.append(connect(m_parts.voice, &NativeVoiceService::statusReceived, this,
                                 &OverlayManagerService::handleVoiceStatus));
}

// The order of the rules matters: the quiet cases return before the last branch, which would set
// overlay and, for "stopped", take the keyboard. An awaited "error_loading_model" passes them all
// and ends in showOverlay(false). A status no rule names, such as "model_download_cancelled",
// changes nothing.
void OverlayManagerService::handleVoiceStatus(const QString& status) {
    if (status == u"listening") {
        const AppMode mode = currentMode();
        // In any other mode, such as normal, the window is left alone when dictation begins.
        if (mode == AppMode::overlay || mode == AppMode::voice) {
            logDebug(QStringLiteral("🎤 Voice is listening. Hiding the overlay window..."));
            detach(hideOverlayWindowOnly());
        }
        return;
    }
    // Statuses arrive later than the loading flag, so isLoading() is asked again: a load that has
    // ended meanwhile must not bring the panel back.
    if (status == u"loading_model") {
        // A later start during the same load leaves the flag as it was, so the flag's rule misses it.
        if (m_parts.voice->isLoading() && currentMode() != AppMode::loading) {
            logDebug(
                QStringLiteral("⏳ Whisper Model still loading for a new start. Showing the loading panel"));
            detach(toggleOverlay(AppMode::loading));
        }
        return;
    }
    const std::optional<ModelLoadFailure>& failure = m_parts.voice->loadFailure();
    if (status == u"error_loading_model" && failure && !failure->awaited) {
        // Nobody waits for this load any more: the user is at work elsewhere and keeps the focus.
        logDebug(QStringLiteral("❌ Whisper Model failed to load after the start was left. Telling quietly"));
        // Ends the loading mode, which handleLoadingState() leaves in place after an error; in any
        // other mode only the tray message appears.
        if (currentMode() == AppMode::loading) {
            setMode(AppMode::overlay);
        }
        m_parts.tray->showMessage(QStringLiteral("Quillox"), failure->message);
        return;
    }
    if (status == u"stopped" && m_parts.voice->lastStopWasWhisperFlow()) {
        // The text went into the application in front, which keeps the keyboard; the panel stays as it is.
        logDebug(QStringLiteral("🤫 Dezaziv Ivez stopped. Leaving the panel as it is."));
        return;
    }
    if (status == u"stopped" && m_parts.voice->lastStatusCameWhileLoading()) {
        // The stop ended a start that waited for the model and recorded nothing: the user let go and works
        // on in the application in front, which keeps the keyboard. The load goes on, and so does the
        // loading card with its progress and Cancel; the load's end decides what the panel shows next.
        logDebug(
            QStringLiteral("🎤 Voice stopped while the Whisper Model loads. Leaving the focus where it is"));
        return;
    }
    // loadFailure() is empty again once a dictation has followed, so an ordinary stop goes on to
    // the branch that shows the panel.
    if (status == u"stopped" && m_parts.voice->loadFailure()) {
        // The stop ended a start whose model failed to load, so nothing was recorded: the failure card
        // stays as it is, over the application in front, which keeps the keyboard.
        logDebug(QStringLiteral(
            "🎤 Voice stopped after the Whisper Model failed to load. Leaving the focus where it is"));
        return;
    }
    if (status == u"stopped" || status.startsWith(u"error")) {
        logDebug(QStringLiteral("🎤 Voice stopped. Forcing AppMode.overlay and showing window..."));
        setMode(AppMode::overlay);
        // A failed load is told over the application in front without taking its keyboard.
        detach(showOverlay(status != u"error_loading_model"));
    }
}

// Answers the loading flag. A load that begins brings up the loading panel; one that ends matters
// only if that panel's mode is still current, so a user who has moved on is not disturbed.
void OverlayManagerService::handleLoadingState(bool loading) {
    logDebug(QStringLiteral("🔄 _handleLoadingState triggered. VoiceService.isLoading: %1, CurrentMode: %2")
                 .arg(loading ? QStringLiteral("true") : QStringLiteral("false"), modeText(currentMode())));
    if (!loading) {
        logDebug(QStringLiteral("✅ Model loaded/error. Checking if stuck in loading mode..."));
        if (currentMode() != AppMode::loading) {
            return;
        }
        // Reads lastStatus() directly, because the flag notifies at once while the statusReceived
        // signal is still waiting in the event loop.
        if (m_parts.voice->lastStatus() == VoiceStatus::kDownloadCancelled) {
            // The user gave the download up from the loading card: the panel goes, with nothing to tell.
            logDebug(QStringLiteral("✋ Whisper Model download cancelled. Hiding the loading panel."));
            detach(hideOverlay());
            return;
        }
        if (m_parts.voice->lastStatus().startsWith(u"error")) {
            // A failed load is not retried by itself: the status rule shows the panel and the user
            // decides whether to start again.
            logDebug(QStringLiteral("❌ Whisper Model failed to load. Waiting for the user."));
            return;
        }
        // The host runs the start it queued while loading; sending another would start twice.
        logDebug(QStringLiteral("✅ Whisper Model Loaded. Switching to Voice Mode."));
        setMode(AppMode::voice);
        detach(hideOverlayWindowOnly());
        return;
    }
    // Needed because toggleOverlay() hides the panel when the requested mode is already current,
    // so a second call would close the loading panel.
    if (currentMode() == AppMode::loading) {
        logDebug(
            QStringLiteral("⏳ Whisper Model still loading... (already in loading mode, skipping toggle)"));
        return;
    }
    logDebug(QStringLiteral("⏳ Whisper Model Loading... Triggering toggleOverlay(loading)"));
    detach(toggleOverlay(AppMode::loading));
}

// Only sends the start request; mode and panel stay untouched, so the application in front keeps
// the keyboard.
void OverlayManagerService::triggerWhisperFlow() {
    logDebug(QStringLiteral("🚀 Triggering Dezaziv Ivez (Native Only)"));
    detach(m_parts.voice->startListening({{QStringLiteral("mode"), QStringLiteral("whisperFlow")}}));
}

// Can run more than once, as quitApplication() and the destructor both call it: the second run
// finds no connections and clears the hot keys and the handler again. m_disposed is set first, so
// setMode() is shut off before anything is taken down.
void OverlayManagerService::dispose() {
    m_disposed = true;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    if (m_parts.hotKeys) {
        m_parts.hotKeys->unregisterAll();
    }
    if (m_channel) {
        m_channel->setMethodCallHandler({});
    }
}
