#pragma once

#include "core/helpers/pending_result.h"
#include "data/models/logo_finder_search_response_model.h"
#include "data/services/logo/logo_isolate_response.h"

#include "core/helpers/uuid_generator.h"
#include "core/services/performance/performance_monitor.h"
#include "platform/time/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class LogoIsolateWorker;
class QThread;

/// What the logo search worker needs of the deployment.
struct LogoSearchSettings {
    QString baseUrl;
    QString apiKey;
    /// Carried in every request; nothing sends it.
    QString privateKey;

    bool isConfigured() const { return !baseUrl.isEmpty() && !apiKey.isEmpty(); }
    /// From AppConfig::current().
    static LogoSearchSettings fromConfig();
};

/// Owns the logo search worker: starts it on demand, sends it each search as a copied request map over a
/// queued signal, matches answers to requests by id, gives each request 10 s and stops the worker after
/// 30 s without a request. Requests made before the worker has announced itself wait in a queue and go
/// out when it has. UI thread only.
class LogoIsolateManager final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRequestTimeout{10};
    static constexpr std::chrono::seconds kInactivityTimeout{30};

    explicit LogoIsolateManager(PerformanceMonitor& monitor,
                                LogoSearchSettings settings = LogoSearchSettings::fromConfig(),
                                Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~LogoIsolateManager() override;

    /// Starts the worker unless it runs. Throws StateError after dispose() ("LogoIsolateManager has been
    /// disposed") and when the deployment has no logo search key ("LogoFinder API keys not configured").
    QCoro::Task<> initialize();
    /// The worker's result for `query`. Throws as initialize() does, TimeoutException after 10 s without
    /// an answer, GeneralException ("Logo search failed: …") for the worker's error answer, and StateError
    /// ("LogoIsolateManager disposed") when dispose() ends the wait.
    QCoro::Task<LogoFinderSearchResponseModel> executeLogoSearch(QString query);
    void dispose();

    bool isActive() const { return m_active; }
    int requestsProcessed() const { return m_requestsProcessed; }

Q_SIGNALS:
    /// A request map or the shutdown message, queued to the worker.
    void toWorker(const QVariant& message);

private:
    QCoro::Task<LogoFinderSearchResponseModel> search(QString query);
    void requireUsable() const;
    void startWorker();
    void stopWorker();
    void send(const QVariantMap& request);
    void onWorkerReady(int generation);
    void onAnswer(int generation, const QVariantMap& message);
    void resetInactivityTimer();
    void onInactive();
    qint64 lifetimeSeconds() const;
    void measureMemory(const QString& context, const QVariantMap& extra = {});
    void logFinalStats();

    PerformanceMonitor& m_monitor;
    LogoSearchSettings m_settings;
    Clock& m_clock;
    UuidGenerator m_uuid;
    QThread* m_thread = nullptr;
    LogoIsolateWorker* m_worker = nullptr;
    int m_workerGeneration = 0;
    bool m_workerReady = false;
    QList<QVariantMap> m_outbox;
    std::unique_ptr<ScheduledCall> m_inactivityTimer;
    QHash<QString, std::shared_ptr<PendingResult<LogoIsolateResponse>>> m_pending;
    bool m_active = false;
    bool m_disposed = false;
    qint64 m_initialMemory = 0;
    qint64 m_peakMemory = 0;
    int m_requestsProcessed = 0;
    std::optional<Timestamp> m_startTime;
};
