#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QScreen;

/// Watches the screen configuration and reports every change with the current screens.
class ScreenManager : public QObject {
    Q_OBJECT

public:
    using ScreenChangeCallback = std::function<void(const QList<QScreen*>& screens)>;

    explicit ScreenManager(QObject* parent = nullptr);
    ~ScreenManager() override;

    /// Starts watching; a second start only logs a warning.
    void startMonitoring();
    /// Stops watching; does nothing while not watching.
    void stopMonitoring();
    /// Logs the change and calls the callback with the screens in Qt's order.
    void handleScreenChange();
    /// Called after each change of the screen configuration.
    void setOnScreenChange(ScreenChangeCallback callback) { m_onScreenChange = std::move(callback); }
    bool isMonitoring() const { return m_monitoring; }

private:
    void watchScreen(QScreen* screen);

    bool m_monitoring = false;
    QList<QMetaObject::Connection> m_connections;
    ScreenChangeCallback m_onScreenChange;
};
