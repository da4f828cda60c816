#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

class BinaryMessenger;
class MethodChannel;

/// Reports and requests what the host needs of the desktop: accessibility (the AT-SPI bus switched on),
/// a microphone, speech recognition and an X11 session for screenshots. The desktop asks no consent, so
/// what is present counts as granted and what is absent as refused.
class PermissionsService : public QObject {
    Q_OBJECT

public:
    static constexpr char kChannelName[] = "com.halvora/permissions";

    /// Reads the accessibility switch on the session bus.
    explicit PermissionsService(QObject* parent = nullptr);
    /// Reads the accessibility switch through `bus`.
    explicit PermissionsService(QDBusConnection bus, QObject* parent = nullptr);
    ~PermissionsService() override;

    /// Serves the permissions channel on `messenger`; its handler holds the service weakly.
    void setup(BinaryMessenger& messenger);
    /// "accessibility", "microphone", "speechRecognition", "screenRecording", each true when present;
    /// logs a speech model that is not on disk yet.
    QVariantMap checkAllPermissions();
    /// Requests microphone, speech recognition and accessibility in turn; `completion` gets whether all
    /// three are granted.
    void requestAllPermissions(const std::function<void(bool)>& completion);
    bool requestMicrophonePermission();
    bool requestSpeechRecognitionPermission();
    /// Turns the accessibility switch on when it is off; queues the alert when it still reads off.
    bool requestAccessibilityPermission();
    /// Tells the user why accessibility is needed and offers the desktop's settings.
    void showAccessibilityAlert();
    /// Opens the desktop settings page for `type` (case-insensitive) when the settings program exists.
    void openSystemSettings(const QString& type);

private:
    bool accessibilityEnabled();
    bool setAccessibilityEnabled();

    QDBusConnection m_bus;
    std::unique_ptr<MethodChannel> m_permissionChannel;
};
