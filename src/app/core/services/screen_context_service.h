#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BinaryMessenger;
class Clock;
class MethodChannel;
class ScheduledCall;

/// The application in front, as the poll reports it.
struct FocusedAppInfo {
    QString appName;
    std::optional<QByteArray> iconBytes;
};

/// What the host captured of the frontmost application.
struct CurrentAppContext {
    QString appName;
    QString windowTitle;
    QString text;
    std::optional<QByteArray> iconBytes;
    std::optional<QByteArray> screenshotBytes;
};

/// Asks the host which application is in front, every 2 s while monitoring, and captures its context.
/// The App's own windows are never reported; the reports arrive later from the event loop.
class ScreenContextService : public QObject {
    Q_OBJECT

public:
    /// Over the overlay channel on `messenger`; the App's messenger when none is given.
    explicit ScreenContextService(BinaryMessenger* messenger = nullptr, Clock* clock = nullptr,
                                  QObject* parent = nullptr);
    ~ScreenContextService() override;

    /// Starts the poll unless it runs; the first poll comes 2 s later.
    void startMonitoringFocusedApp();
    /// Stops the poll and forgets the last application reported.
    void stopMonitoringFocusedApp();
    /// The frontmost application's context, or nothing when the host has none or fails.
    QCoro::Task<std::optional<CurrentAppContext>> captureCurrentAppContext();
    void dispose();

Q_SIGNALS:
    void focusedAppChanged(const std::shared_ptr<const FocusedAppInfo>& info);

private:
    void schedulePoll();
    QCoro::Task<> poll();
    void publish(std::shared_ptr<const FocusedAppInfo> info);

    std::unique_ptr<MethodChannel> m_channel;
    Clock* m_clock;
    std::unique_ptr<ScheduledCall> m_timer;
    std::shared_ptr<const FocusedAppInfo> m_lastFocusedApp;
    bool m_disposed = false;
};
