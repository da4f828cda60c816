/*
 * Answers the shell's permission calls by probing the desktop at the moment of asking. A call
 * arrives through the handler that setup registers, is matched by method name in the coroutine
 * below, and goes to a service method whose result becomes the reply. Accessibility is a D-Bus
 * property read and written over m_bus, while the microphone answer comes from the sound server.
 * No result is cached, so a change made in the desktop's settings shows at the next check, at the
 * price of blocking the caller while the probes run.
 */
#include "host/general/permissions_service.h"

#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "host/general/host_alert.h"
#include "host/general/host_log.h"
#include "platform/speech/sound_server_inputs.h"
#include "platform/speech/speech_model_store.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>

namespace {

// Bounds each blocking round trip, not a whole request: turning accessibility on takes a read, a
// write and a second read, so a bus that never answers can hold the caller for about 3 × 1000 ms.
constexpr int kAccessibilityBusTimeoutMs = 1000;
constexpr std::chrono::milliseconds kSoundServerTimeout{1000};
constexpr char kSettingsProgram[] = "gnome-control-center";

void permissionsLog(const QString& text) {
    HostLog::line(QStringLiteral("[PermissionsService] ") + text);
}

// Builds the part that Get and Set share, the interface name and then the property name. Get is
// complete with these two arguments; Set needs the new value appended as a third, which is left to
// the caller.
QDBusMessage accessibilityStatusCall(const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    return call;
}

// The desktop's settings page for each kind of permission; anything else opens the privacy page.
QString settingsPageFor(const QString& type) {
    // Lower-casing first makes the comparisons below case-insensitive: "Microphone" becomes
    // "microphone" and gives the sound page, while an unknown "Camera" falls through to the
    // privacy page.
    const QString kind = type.toLower();
    if (kind == QLatin1String("accessibility")) {
        return QStringLiteral("universal-access");
    }
    if (kind == QLatin1String("microphone")) {
        return QStringLiteral("sound");
    }
    return QStringLiteral("privacy");
}

// Both parameters are taken by value so that the coroutine's frame owns them; a reference to the
// handler's argument could dangle if a suspension point were added. Exceptions thrown in the body
// are carried by the returned task.
QCoro::Task<QVariant> handlePermissionsCall(QPointer<PermissionsService> service, MethodCall call) {
    // The pointer is weak, so it has to be checked before the first use: a call that arrives after
    // the service is destroyed ends as an error reply, not as a dangling access.
    if (!service) {
        throw PlatformException(QStringLiteral("UNAVAILABLE"), QStringLiteral("Service unavailable"));
    }
    if (call.method == QLatin1String("checkAllPermissions")) {
        co_return service->checkAllPermissions();
    }
    if (call.method == QLatin1String("requestMicrophonePermission")) {
        co_return service->requestMicrophonePermission();
    }
    if (call.method == QLatin1String("requestSpeechRecognitionPermission")) {
        co_return service->requestSpeechRecognitionPermission();
    }
    if (call.method == QLatin1String("requestAccessibilityPermission")) {
        co_return service->requestAccessibilityPermission();
    }
    if (call.method == QLatin1String("openSystemSettings")) {
        // Demands an exact string instead of relying on toString(): a number such as 5 would
        // convert to "5" and open the privacy page, where the caller should learn that its
        // argument was wrong.
        if (call.arguments.metaType() != QMetaType::fromType<QString>()) {
            throw PlatformException(QStringLiteral("INVALID_ARGUMENT"),
                                    QStringLiteral("Missing settings type"));
        }
        service->openSystemSettings(call.arguments.toString());
        // True means that the request was accepted. It does not tell whether a window opened,
        // since openSystemSettings returns nothing, even when the settings program is absent.
        co_return true;
    }
    throw MissingPluginException(call.method, QString::fromLatin1(PermissionsService::kChannelName));
}

}  // namespace

PermissionsService::PermissionsService(QObject* parent)
    : PermissionsService(QDBusConnection::sessionBus(), parent) {}

PermissionsService::PermissionsService(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

// Defined here, where MethodChannel is a complete type; the header only declares it, and the
// unique_ptr member cannot delete an incomplete type.
PermissionsService::~PermissionsService() = default;

void PermissionsService::setup(BinaryMessenger& messenger) {
    m_permissionChannel = std::make_unique<MethodChannel>(QString::fromLatin1(kChannelName), messenger);
    const QPointer<PermissionsService> self(this);
    m_permissionChannel->setMethodCallHandler(
        [self](const MethodCall& call) { return handlePermissionsCall(self, call); });
    permissionsLog(QStringLiteral("✅ Setup complete with MethodChannel"));
}

// False covers both "switched off" and "could not be read": a missing bus connection, an error
// reply, a timeout and an empty reply all give it. Callers can therefore treat false as a reason
// to try the switch, not as proof that it is off.
bool PermissionsService::accessibilityEnabled() {
    if (!m_bus.isConnected()) {
        return false;
    }
    const QDBusMessage reply =
        m_bus.call(accessibilityStatusCall(QStringLiteral("Get")), QDBus::Block, kAccessibilityBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get returns its value wrapped in a D-Bus variant, so the argument holds a
    // QDBusVariant and the boolean is inside it. Converting the outer value directly would give
    // false even with the switch on.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

bool PermissionsService::setAccessibilityEnabled() {
    if (!m_bus.isConnected()) {
        return false;
    }
    QDBusMessage call = accessibilityStatusCall(QStringLiteral("Set"));
    // Set expects its third argument to be a variant. A bare bool would be sent as a plain D-Bus
    // boolean and would not match the method's signature.
    call << QVariant::fromValue(QDBusVariant(true));
    return m_bus.call(call, QDBus::Block, kAccessibilityBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QVariantMap PermissionsService::checkAllPermissions() {
    const bool accessibility = accessibilityEnabled();
    const bool microphone = SoundServerInputs::anyPresent(kSoundServerTimeout);
    // Nothing on this desktop grants or refuses speech recognition: it needs only the model, which
    // dictation downloads itself, so a missing model is said as such rather than as a refusal.
    const bool speechRecognition = true;
    // Screenshots are taken from the X server; a Wayland session hides other windows, also from Xwayland.
    const bool screenRecording = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                                 qgetenv("XDG_SESSION_TYPE") != "wayland" &&
                                 !qEnvironmentVariableIsEmpty("DISPLAY");
    // These keys are what the caller on the channel looks up, so renaming one changes the protocol
    // as well as this function.
    const QVariantMap status{{QStringLiteral("accessibility"), accessibility},
                             {QStringLiteral("microphone"), microphone},
                             {QStringLiteral("speechRecognition"), speechRecognition},
                             {QStringLiteral("screenRecording"), screenRecording}};
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    permissionsLog(
        QStringLiteral("📋 Permission status: {accessibility: %1, microphone: %2, speechRecognition: %3, "
                       "screenRecording: %4}")
            .arg(flag(accessibility), flag(microphone), flag(speechRecognition), flag(screenRecording)));
    // The store exists only for this statement and its answer goes only to the log; the status map
    // is already built and does not change when the model is missing.
    if (const SpeechModelStore models(SpeechModelStore::defaultDocumentsFolder(), QUrl());
        !models.hasModel()) {
        permissionsLog(QStringLiteral("📭 No speech model on disk yet: dictation downloads it into ") +
                       models.repositoryFolder());
    }
    return status;
}

// There is no consent dialog to raise, so the request is the same presence probe that
// checkAllPermissions makes, and it can wait for the sound server as long as kSoundServerTimeout.
bool PermissionsService::requestMicrophonePermission() {
    if (!SoundServerInputs::anyPresent(kSoundServerTimeout)) {
        permissionsLog(QStringLiteral("❌ Microphone permission denied or restricted"));
        return false;
    }
    permissionsLog(QStringLiteral("✅ Microphone already authorized"));
    return true;
}

// Has to agree with the constant in checkAllPermissions, or a check and a request would report
// different states.
bool PermissionsService::requestSpeechRecognitionPermission() {
    permissionsLog(QStringLiteral("✅ Speech recognition already authorized"));
    return true;
}

bool PermissionsService::requestAccessibilityPermission() {
    if (accessibilityEnabled()) {
        permissionsLog(QStringLiteral("✅ Accessibility already authorized"));
        return true;
    }
    permissionsLog(QStringLiteral("🔐 Requesting accessibility permission..."));
    // What the desktop's own accessibility switch does.
    setAccessibilityEnabled();
    // Reads the switch again because a reply to Set only shows that the call was answered. This
    // second read alone decides the result, so the return value of setAccessibilityEnabled is not
    // needed.
    const bool trusted = accessibilityEnabled();
    if (!trusted) {
        // The zero timer lets this method return, and its caller get the answer, before the alert
        // appears. With `this` as context, the alert is dropped if the service is destroyed first.
        QTimer::singleShot(0, this, &PermissionsService::showAccessibilityAlert);
    }
    permissionsLog(
        QStringLiteral("🔓 Accessibility permission: ") +
        (trusted ? QStringLiteral("✅ granted") : QStringLiteral("⚠️ user must grant in Settings")));
    return trusted;
}

// Stores each result before combining them, so all three requests run even when the first is
// refused; chaining the calls with && would skip the later ones. `completion` must hold a
// function, since calling an empty one throws. It runs before this method returns, while an
// accessibility alert may still be queued.
void PermissionsService::requestAllPermissions(const std::function<void(bool)>& completion) {
    permissionsLog(QStringLiteral("🚀 Requesting all permissions..."));
    const bool microphone = requestMicrophonePermission();
    const bool speechRecognition = requestSpeechRecognitionPermission();
    const bool accessibility = requestAccessibilityPermission();
    const bool all = microphone && speechRecognition && accessibility;
    permissionsLog(QStringLiteral("📊 All permissions: ") +
                   (all ? QStringLiteral("✅ granted") : QStringLiteral("⚠️ some missing")));
    completion(all);
}

void PermissionsService::showAccessibilityAlert() {
    const HostAlert::Record alert{
        QStringLiteral("Accessibility Permission Required"),
        QStringList{QStringLiteral("Quillox needs Accessibility access to:"),
                    QStringLiteral("• Monitor keyboard shortcuts (CapsLock)"),
                    QStringLiteral("• Track focused windows"),
                    QStringLiteral("• Provide overlay functionality"), QString(),
                    QStringLiteral("Please turn on accessibility in your desktop's settings")}
            .join(QLatin1Char('\n')),
        {QStringLiteral("Open System Settings"), QStringLiteral("Later")}};
    // 0 is the position of "Open System Settings" in the button list above, so reordering the
    // buttons means changing this comparison too.
    if (HostAlert::runWarning(alert) == 0) {
        openSystemSettings(QStringLiteral("accessibility"));
    }
}

void PermissionsService::openSystemSettings(const QString& type) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kSettingsProgram));
    if (program.isEmpty()) {
        return;
    }
    permissionsLog(QStringLiteral("🔗 Opening System Settings: ") + type);
    // Started detached so that the settings window outlives this process. The page goes as its own
    // argument, with no shell in between.
    QProcess::startDetached(program, {settingsPageFor(type)});
}
