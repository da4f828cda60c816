/*
 * Measures operations whose start and end arrive in separate calls. A start call stores the name,
 * time and metadata under a new id; the matching complete call takes that entry out, adds the
 * outcome to its metadata and files the result under the operation name. Both kinds of operation
 * share one table of running entries, and expired ones are swept out whenever an operation starts
 * or completes, with no timer involved. An id therefore works once, and only within the lifetime
 * limit.
 */
#include "core/services/performance/performance_monitoring_service.h"

#include "core/helpers/log_helper.h"

#include <QMap>

namespace {

using std::chrono::milliseconds;

// Built on the first call, so it can be used whatever the order in which other static objects are
// set up.
const QMap<QString, milliseconds>& thresholds() {
    static const QMap<QString, milliseconds> table{
        {QStringLiteral("database_query"), milliseconds(500)},
        {QStringLiteral("database_insert"), milliseconds(1000)},
        {QStringLiteral("database_update"), milliseconds(800)},
        {QStringLiteral("database_delete"), milliseconds(600)},
        {QStringLiteral("file_upload"), milliseconds(10000)},
        {QStringLiteral("file_download"), milliseconds(5000)},
        {QStringLiteral("realtime_subscription"), milliseconds(200)},
    };
    return table;
}

// An empty optional becomes an invalid QVariant, so the metadata key is still present and readers
// can tell "not given" from a real value such as 0.
QVariant optionalValue(const auto& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

PerformanceMonitoringService& PerformanceMonitoringService::instance() {
    static PerformanceMonitoringService service;
    return service;
}

PerformanceMonitoringService::PerformanceMonitoringService(Clock& clock) : m_clock(clock) {}

// Names match exactly; one that is not in the table has no limit, which is different from a limit
// of zero.
std::optional<milliseconds> PerformanceMonitoringService::threshold(const QString& operationName) {
    const auto found = thresholds().constFind(operationName);
    if (found == thresholds().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// Sweeps before inserting, so the table cannot keep growing with abandoned entries as long as
// operations are started.
QString PerformanceMonitoringService::begin(const QString& operationName, QVariantMap metadata) {
    dropExpired();
    // The counter keeps ids apart even when two operations start in the same millisecond.
    const QString id = QStringLiteral("%1_%2")
                           .arg(m_clock.now().microsecondsSinceEpoch() / 1000)
                           .arg(m_nextOperationNumber++);
    m_activeOperations.insert(id, {operationName, m_clock.now(), std::move(metadata)});
    return id;
}

void PerformanceMonitoringService::dropExpired() {
    const Timestamp now = m_clock.now();
    for (auto it = m_activeOperations.begin(); it != m_activeOperations.end();) {
        // Strictly greater, so an operation that is exactly 24 hours old can still be completed.
        if (now - it->startTime > kActiveOperationLifetime) {
            logWarning(QStringLiteral("Dropped operation never completed: ") + it->operationName +
                       QStringLiteral(" (ID: ") + it.key() + QLatin1Char(')'));
            // `erase` gives the next valid position; advancing as well would skip an entry, which
            // is why the increment is in the other branch.
            it = m_activeOperations.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes the entry as it returns it, so a second completion with the same id finds nothing. The
// sweep runs first, which makes an operation past its lifetime look the same as an unknown one.
std::optional<PerformanceMonitoringService::ActiveOperation> PerformanceMonitoringService::take(
    const QString& operationId) {
    dropExpired();
    const auto found = m_activeOperations.find(operationId);
    if (found == m_activeOperations.end()) {
        return std::nullopt;
    }
    // Copied before the erase, which invalidates `found`.
    ActiveOperation operation = *found;
    m_activeOperations.erase(found);
    return operation;
}

// Stores the measurement whether it succeeded or not, and checks the threshold for both. The
// duration is returned so that the caller logs the same number that was stored.
milliseconds PerformanceMonitoringService::record(const ActiveOperation& operation, QVariantMap metadata,
                                                  bool success) {
    // Cut to whole milliseconds before the comparison below: 500.9 ms counts as 500 and does not
    // exceed a limit of 500.
    const milliseconds duration =
        std::chrono::duration_cast<milliseconds>(m_clock.now() - operation.startTime);
    QList<Metric>& list = m_metrics[operation.operationName];
    list.append({operation.operationName, duration, m_clock.now(), std::move(metadata), success});
    // The oldest go first, leaving at most 1000 per operation name.
    while (list.size() > kMaxMetricsPerName) {
        list.removeFirst();
    }
    const std::optional<milliseconds> limit = threshold(operation.operationName);
    if (limit && duration > *limit) {
        logWarning(QStringLiteral("Performance threshold exceeded for %1: %2ms > %3ms")
                       .arg(operation.operationName)
                       .arg(duration.count())
                       .arg(limit->count()));
    }
    return duration;
}

QString PerformanceMonitoringService::startFileOperation(const QString& operation, const QString& fileName,
                                                         qint64 fileSizeBytes, const QString& mimeType,
                                                         const QString& userId) {
    // The prefix forms the name that thresholds and metrics are keyed by: "upload" becomes
    // "file_upload", which has a limit of 10,000 ms.
    const QString id =
        begin(QStringLiteral("file_") + operation, {{QStringLiteral("file_name"), fileName},
                                                    {QStringLiteral("file_size_bytes"), fileSizeBytes},
                                                    {QStringLiteral("mime_type"), mimeType},
                                                    {QStringLiteral("user_id"), userId}});
    // All three texts go into one `arg` call, so a file name that contains "%3" is not taken for a
    // placeholder.
    logDebug(QStringLiteral("Started file operation: %1 for %2 (ID: %3)").arg(operation, fileName, id));
    return id;
}

void PerformanceMonitoringService::completeFileOperation(const QString& operationId, bool success,
                                                         std::optional<qint64> bytesTransferred,
                                                         std::optional<QString> cloudUrl,
                                                         std::optional<QString> errorMessage) {
    // Unknown, expired and already completed ids end here with a warning, and no metric is stored.
    const std::optional<ActiveOperation> operation = take(operationId);
    if (!operation) {
        logWarning(QStringLiteral("Attempted to complete unknown file operation: ") + operationId);
        return;
    }
    const qint64 elapsedMs =
        std::chrono::duration_cast<milliseconds>(m_clock.now() - operation->startTime).count();
    std::optional<double> rate;
    // Under one millisecond the elapsed value is 0 and would divide by zero, so the rate stays
    // unknown.
    if (bytesTransferred && elapsedMs >= 1) {
        // Bytes per millisecond times 1000 gives bytes per second: 2,048 bytes in 500 ms is 4.096,
        // hence 4,096 B/s.
        rate = static_cast<double>(*bytesTransferred) / static_cast<double>(elapsedMs) * 1000.0;
    }
    // The details from the start call are carried over; an insert below replaces a value with the
    // same key.
    QVariantMap metadata = operation->metadata;
    metadata.insert(QStringLiteral("bytes_transferred"), optionalValue(bytesTransferred));
    metadata.insert(QStringLiteral("transfer_rate_bps"), optionalValue(rate));
    metadata.insert(QStringLiteral("cloud_url"), optionalValue(cloudUrl));
    metadata.insert(QStringLiteral("error_message"), optionalValue(errorMessage));
    const milliseconds duration = record(*operation, metadata, success);
    logInfo(QStringLiteral("File operation completed: %1 in %2ms (Success: %3, Size: %4 bytes, Rate: %5 B/s)")
                .arg(operation->operationName)
                .arg(duration.count())
                .arg(flag(success),
                     bytesTransferred ? QString::number(*bytesTransferred) : QStringLiteral("unknown"),
                     rate ? QString::number(*rate, 'f', 0) : QStringLiteral("unknown")));
}

// The channel, user and tables are stored now because the completing call passes only the id and
// the outcome.
QString PerformanceMonitoringService::startRealtimeOperation(const QString& channelName,
                                                             const QStringList& tableNames,
                                                             const QString& userId) {
    const QString id =
        begin(QStringLiteral("realtime_subscribe"), {{QStringLiteral("channel_name"), channelName},
                                                     {QStringLiteral("user_id"), userId},
                                                     {QStringLiteral("subscribed_tables"), tableNames}});
    logDebug(QStringLiteral("Started realtime operation: subscribe on %1 (ID: %2)").arg(channelName, id));
    return id;
}

void PerformanceMonitoringService::completeRealtimeOperation(const QString& operationId, bool success,
                                                             std::optional<QString> errorMessage,
                                                             std::optional<int> subscriptionCount) {
    // Ids are looked up in the table shared with file operations; the kind of operation is not
    // checked.
    const std::optional<ActiveOperation> operation = take(operationId);
    if (!operation) {
        logWarning(QStringLiteral("Attempted to complete unknown realtime operation: ") + operationId);
        return;
    }
    QVariantMap metadata = operation->metadata;
    metadata.insert(QStringLiteral("messages_received"), QVariant());
    metadata.insert(QStringLiteral("subscription_count"), optionalValue(subscriptionCount));
    metadata.insert(QStringLiteral("error_message"), optionalValue(errorMessage));
    const milliseconds duration = record(*operation, metadata, success);
    // The subscription count is turned into text first because the `arg` call that takes several
    // values accepts only strings.
    logInfo(QStringLiteral(
                "Realtime operation completed: %1 in %2ms (Success: %3, Messages: null, Subscriptions: %4)")
                .arg(operation->operationName)
                .arg(duration.count())
                .arg(flag(success),
                     subscriptionCount ? QString::number(*subscriptionCount) : QStringLiteral("null")));
}
