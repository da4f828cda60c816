#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

class AppEventsClient;

/// The app-events service: forwards named events only while it is both enabled and initialised. None of
/// its operations throws.
class FacebookAnalyticsService {
public:
    /// The process-wide wrapper over the back end's app-events client.
    static FacebookAnalyticsService& instance();

    explicit FacebookAnalyticsService(AppEventsClient& client);

    QCoro::Task<> initialize(bool enabled);
    /// Empty values are allowed and sent as such.
    QCoro::Task<> logEvent(QString eventName, QVariantMap parameters);
    QCoro::Task<> logCompleteRegistration(QString method);
    QCoro::Task<> logAppLaunch();
    QCoro::Task<> flush();
    QCoro::Task<> clearUserData();
    QCoro::Task<> dispose();

    bool isInitialized() const { return m_initialized; }
    bool isEnabled() const { return m_enabled; }

private:
    bool isActive() const { return m_enabled && m_initialized; }

    AppEventsClient& m_client;
    bool m_initialized = false;
    bool m_enabled = true;
    QString m_userId;
};
