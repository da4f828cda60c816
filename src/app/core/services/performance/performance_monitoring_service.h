#pragma once

#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>

/// Times cloud file transfers and realtime subscriptions that start and end in separate calls, keeps the
/// recent measurements per operation name and warns when one is slower than its threshold. UI thread only.
class PerformanceMonitoringService {
public:
    static constexpr int kMaxMetricsPerName = 1000;
    /// An operation not completed within this long is dropped, so forgotten ones do not pile up.
    static constexpr std::chrono::hours kActiveOperationLifetime{24};

    struct Metric {
        QString operationName;
        std::chrono::milliseconds duration{0};
        Timestamp timestamp;
        QVariantMap metadata;
        bool success = true;
    };

    struct ActiveOperation {
        QString operationName;
        Timestamp startTime;
        QVariantMap metadata;
    };

    static PerformanceMonitoringService& instance();
    explicit PerformanceMonitoringService(Clock& clock = Clock::system());

    /// Returns the id that completes it.
    QString startFileOperation(const QString& operation, const QString& fileName, qint64 fileSizeBytes,
                               const QString& mimeType, const QString& userId);
    void completeFileOperation(const QString& operationId, bool success,
                               std::optional<qint64> bytesTransferred = std::nullopt,
                               std::optional<QString> cloudUrl = std::nullopt,
                               std::optional<QString> errorMessage = std::nullopt);
    QString startRealtimeOperation(const QString& channelName, const QStringList& tableNames,
                                   const QString& userId);
    void completeRealtimeOperation(const QString& operationId, bool success,
                                   std::optional<QString> errorMessage = std::nullopt,
                                   std::optional<int> subscriptionCount = std::nullopt);

    const QHash<QString, QList<Metric>>& metrics() const { return m_metrics; }
    const QHash<QString, ActiveOperation>& activeOperations() const { return m_activeOperations; }
    static std::optional<std::chrono::milliseconds> threshold(const QString& operationName);

private:
    QString begin(const QString& operationName, QVariantMap metadata);
    std::optional<ActiveOperation> take(const QString& operationId);
    void dropExpired();
    std::chrono::milliseconds record(const ActiveOperation& operation, QVariantMap metadata, bool success);

    Clock& m_clock;
    quint64 m_nextOperationNumber = 0;
    QHash<QString, QList<Metric>> m_metrics;
    QHash<QString, ActiveOperation> m_activeOperations;
};
