#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpClient;

/// Where one analytics facility sends: a base address and the key it is sent with as a bearer token.
struct AnalyticsEndpoint {
    QUrl url;
    QString apiKey;

    /// True for an http or https address with a host together with a key; only then is anything sent.
    bool isConfigured() const;
};

/// Posts JSON bodies to one analytics endpoint without making the caller wait. Nothing leaves the
/// process when the endpoint is not configured. UI thread only.
class AnalyticsTransport final : public QObject {
    Q_OBJECT

public:
    explicit AnalyticsTransport(AnalyticsEndpoint endpoint, QObject* parent = nullptr);
    ~AnalyticsTransport() override;

    bool isConfigured() const { return m_client != nullptr; }
    /// Starts a POST of `body` to the endpoint's address joined with `path`; false, with nothing sent,
    /// when the endpoint is not configured.
    bool post(const QString& path, const QJsonObject& body);
    /// Requests started and not yet ended.
    int pendingCount() const { return m_pending; }

Q_SIGNALS:
    /// A request to `path` ended; `ok` when the endpoint accepted it.
    void finished(const QString& path, bool ok, const QString& failure);

private:
    HttpClient* m_client = nullptr;
    int m_pending = 0;
};
