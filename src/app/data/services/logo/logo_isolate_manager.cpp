/*
 * Runs logo searches on a worker thread and hands each answer back to the coroutine that asked for
 * it. executeLogoSearch() starts the worker when none is active; search() files a pending result
 * under a new id and passes the request to send(), which holds it in m_outbox until the worker
 * reports ready. onAnswer() settles the pending result by id, unless the timeout or dispose() has
 * done so first. The inactivity timer stops the worker but leaves the manager usable, so the next
 * search starts a new one; dispose() is final. Memory and request figures are recorded along the
 * way.
 */
#include "data/services/logo/logo_isolate_manager.h"

#include "data/services/logo/logo_isolate_request.h"
#include "data/services/logo/logo_isolate_worker.h"
#include "data/services/logo/logo_log.h"
#include "data/services/logo/timeout_exception.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/process_memory.h"
#include "platform/config/app_config.h"

#include <QThread>

namespace {

// The longest that stopWorker(), and so dispose() and the destructor, blocks the calling thread.
constexpr std::chrono::milliseconds kThreadStopWait{5000};

double megabytes(qint64 bytes) {
    return double(bytes) / 1024.0 / 1024.0;
}

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// Maps are built outside the coroutines: GCC 12 destroys the elements of a braced list in a coroutine
// frame twice.
QVariantMap requestMetadata(const QString& query, const QString& key, const QVariant& value) {
    return {{QStringLiteral("query"), query}, {key, value}};
}

QVariantMap answerMetadata(const QString& query, const QString& id, bool success) {
    return {{QStringLiteral("query"), query},
            {QStringLiteral("request_id"), id},
            {QStringLiteral("success"), success}};
}

// The worker is constructed with the base URL alone, so both keys travel with each request.
QVariantMap requestMap(const QString& id, const QString& query, Timestamp now,
                       const LogoSearchSettings& settings) {
    return LogoIsolateRequest{id, query, now, settings.apiKey, settings.privateKey}.toMap();
}

}  // namespace

LogoSearchSettings LogoSearchSettings::fromConfig() {
    const AppConfig& config = AppConfig::current();
    return {config.logoSearchUrl(), config.logoSearchApiKey(), config.logoSearchPrivateKey()};
}

// Starts no thread; that is left to the first search or an explicit initialize().
LogoIsolateManager::LogoIsolateManager(PerformanceMonitor& monitor, LogoSearchSettings settings, Clock& clock,
                                       QObject* parent)
    : QObject(parent), m_monitor(monitor), m_settings(std::move(settings)), m_clock(clock) {}

LogoIsolateManager::~LogoIsolateManager() {
    dispose();
}

void LogoIsolateManager::requireUsable() const {
    // Checked before the settings, so a disposed manager reports its disposal even when it is not
    // configured either.
    if (m_disposed) {
        throw StateError(QStringLiteral("LogoIsolateManager has been disposed"));
    }
    if (!m_settings.isConfigured()) {
        throw StateError(QStringLiteral("LogoFinder API keys not configured"));
    }
}

QCoro::Task<> LogoIsolateManager::initialize() {
    requireUsable();
    if (m_active) {
        co_return;
    }
    // Synchronous on purpose: searches that arrive while the manager is idle all find it active at once
    // and share the one worker.
    m_monitor.recordTimedSync(QStringLiteral("logo_isolate_initialize"), [this] {
        LogoLog::debug(QStringLiteral("Initializing logo isolate manager"));
        // Taken before the worker starts: the first positive reading becomes the baseline in
        // m_initialMemory, against which later increases are counted.
        measureMemory(QStringLiteral("isolate_initialization_start"));
        startWorker();
        // Set after startWorker(), so if that throws, the manager stays inactive and the next
        // search tries again.
        m_active = true;
        m_startTime = m_clock.now();
        resetInactivityTimer();
        measureMemory(QStringLiteral("isolate_initialization_complete"));
        LogoLog::debug(QStringLiteral("Logo isolate manager initialized successfully"));
    });
}

void LogoIsolateManager::startWorker() {
    if (m_thread) {
        stopWorker();
    }
    // Each worker gets its own number, captured by the connections below, so that a ready signal
    // still queued from an earlier worker can be told from the current one's.
    const int generation = ++m_workerGeneration;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("LogoIsolate"));
    auto* worker = new LogoIsolateWorker(m_settings.baseUrl);
    // Slots connected to a worker run in the thread it belongs to, so the move has to come before
    // the thread starts and calls start().
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &LogoIsolateWorker::start);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &LogoIsolateManager::toWorker, worker, &LogoIsolateWorker::receive, Qt::QueuedConnection);
    // With this as context and a queued connection, the handler runs from the manager's event
    // loop. It therefore cannot run before startWorker() has returned and set m_worker and
    // m_workerReady.
    connect(
        worker, &LogoIsolateWorker::ready, this, [this, generation] { onWorkerReady(generation); },
        Qt::QueuedConnection);
    connect(
        worker, &LogoIsolateWorker::answered, this,
        [this, generation](const QVariantMap& message) { onAnswer(generation, message); },
        Qt::QueuedConnection);
    // Started after all connections are made, so that no signal of the worker is missed.
    thread->start();
    m_thread = thread;
    m_worker = worker;
    m_workerReady = false;
    LogoLog::debug(QStringLiteral("Logo isolate spawned successfully"));
}

void LogoIsolateManager::stopWorker() {
    if (m_thread) {
        LogoLog::debug(QStringLiteral("Killing logo isolate"));
        // The worker cancels what it has in flight and then ends its thread; it is deleted with it.
        Q_EMIT toWorker(QString::fromLatin1(LogoIsolateWorker::kShutdown));
        // Must follow the shutdown message, which is already posted to the worker by then. It cuts
        // off only what the manager sends; answers on their way back still arrive, and onAnswer()
        // drops those whose id is no longer pending.
        disconnect(this, nullptr, m_worker, nullptr);
        QThread* thread = m_thread;
        // A QThread must not be destroyed while it runs. One that does not end within the wait is
        // left to be deleted on its finished signal, and the caller goes on without it.
        if (thread->wait(kThreadStopWait)) {
            delete thread;
        } else {
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        }
    }
    m_thread = nullptr;
    m_worker = nullptr;
    m_workerReady = false;
    // Drops the requests not yet sent, without settling their searches: those stay in m_pending
    // until their own timeout or until dispose() rejects them.
    m_outbox.clear();
}

void LogoIsolateManager::send(const QVariantMap& request) {
    if (m_workerReady) {
        Q_EMIT toWorker(request);
    } else {
        m_outbox.append(request);
    }
}

void LogoIsolateManager::onWorkerReady(int generation) {
    // The number rules out a worker that has been replaced, the null check one that was stopped
    // with no successor.
    if (generation != m_workerGeneration || !m_worker) {
        return;
    }
    LogoLog::debug(QStringLiteral("Received isolate send port"));
    m_workerReady = true;
    // Takes the whole queue at once and sends it in the order of arrival. As m_workerReady is
    // already set, later requests go straight to the worker.
    const QList<QVariantMap> waiting = std::exchange(m_outbox, {});
    for (const QVariantMap& request : waiting) {
        Q_EMIT toWorker(request);
    }
}

void LogoIsolateManager::onAnswer(int generation, const QVariantMap& message) {
    Q_UNUSED(generation);
    try {
        const LogoIsolateResponse response = LogoIsolateResponse::fromMap(message);
        // take() removes the entry, so each id is answered at most once. An answer that comes
        // after the timeout gets a null pointer here and is ignored.
        const auto pending = m_pending.take(response.id);
        if (pending && !pending->isSettled()) {
            pending->resolve(response);
        }
    } catch (...) {
        LogoLog::debug(QStringLiteral("Error parsing isolate response: ") +
                       exceptionText(std::current_exception()));
    }
}

// The start of the worker lies outside the operation timed below, so "logo_isolate_search" covers
// the search alone, including any wait for the worker to become ready.
QCoro::Task<LogoFinderSearchResponseModel> LogoIsolateManager::executeLogoSearch(QString query) {
    requireUsable();
    if (!m_active) {
        co_await initialize();
    }
    // Named values: GCC 12 mishandles temporaries of a co_await expression in a coroutine frame.
    const QString operation = QStringLiteral("logo_isolate_search");
    const QVariantMap metadata = requestMetadata(query, QStringLiteral("isolate_active"), m_active);
    std::function<QCoro::Task<LogoFinderSearchResponseModel>()> action = [this, query] {
        return search(query);
    };
    LogoFinderSearchResponseModel result =
        co_await m_monitor.recordTimedOperation<LogoFinderSearchResponseModel>(operation, action, metadata);
    co_return result;
}

QCoro::Task<LogoFinderSearchResponseModel> LogoIsolateManager::search(QString query) {
    // The manager can be destroyed while this coroutine is suspended. After the wait, no member
    // may be touched before self has been checked.
    QPointer<LogoIsolateManager> self(this);
    const QString id = m_uuid.v4();
    auto pending = std::make_shared<PendingResult<LogoIsolateResponse>>();
    // Filed before the request is sent, so that the answer finds its entry.
    m_pending.insert(id, pending);
    std::exception_ptr failure;
    LogoFinderSearchResponseModel result;
    try {
        measureMemory(QStringLiteral("before_request"),
                      requestMetadata(query, QStringLiteral("request_id"), id));
        // The idle period counts from the start of the latest request, not from its answer.
        resetInactivityTimer();
        send(requestMap(id, query, m_clock.now(), m_settings));
        // Captures the guarded pointer and the shared result instead of this, so it can still
        // reject the search when the manager is gone. Removing the id makes onAnswer() ignore a
        // late answer.
        const std::unique_ptr<ScheduledCall> timeout = m_clock.schedule(kRequestTimeout, [self, pending, id] {
            if (self) {
                self->m_pending.remove(id);
            }
            pending->reject(std::make_exception_ptr(
                TimeoutException(QStringLiteral("Logo search request timed out"), kRequestTimeout)));
        });
        const LogoIsolateResponse response = co_await PendingResult<LogoIsolateResponse>::wait(pending);
        // This throw is caught below like any other failure; with self null, that path only
        // rethrows.
        if (!self) {
            throw StateError(QStringLiteral("LogoIsolateManager disposed"));
        }
        measureMemory(QStringLiteral("after_request"),
                      answerMetadata(query, id, !response.error.has_value()));
        // Counted after the measurement, so the "after_request" figures do not include this
        // request yet. An answer that carries an error counts as processed, while a timeout does
        // not.
        ++m_requestsProcessed;
        if (response.error) {
            throw GeneralException(QStringLiteral("Logo search failed: ") + *response.error);
        }
        // An answer with neither error nor data gives the empty result.
        result = response.data.value_or(LogoFinderSearchResponseModel{});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            // Needed when the failure came before any answer, for example while sending; after an
            // answer or a timeout the entry is already gone and this does nothing.
            m_pending.remove(id);
            LogoLog::debug(QStringLiteral("Error executing logo search: ") + exceptionText(failure));
        }
        std::rethrow_exception(failure);
    }
    co_return result;
}

void LogoIsolateManager::resetInactivityTimer() {
    // The assignment replaces the call scheduled before, so only the latest request decides when
    // onInactive() runs.
    m_inactivityTimer = m_clock.schedule(kInactivityTimeout, [this] { onInactive(); });
    m_monitor.recordMetric(QStringLiteral("logo_isolate_inactivity_timer_reset"), {},
                           {{QStringLiteral("timeout_seconds"), qint64(kInactivityTimeout.count())},
                            {QStringLiteral("requests_processed"), m_requestsProcessed}});
}

// Whole seconds, rounded down: 2900 ms count as 2. m_startTime is set by each start and kept when
// the worker stops, so the value runs from the latest start; it is 0 before the first.
qint64 LogoIsolateManager::lifetimeSeconds() const {
    if (!m_startTime) {
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.now() - *m_startTime).count();
}

// Records its figures first, then stops the worker. m_disposed stays false, so the next
// executeLogoSearch() finds the manager inactive and starts a new worker. The counters and memory
// figures are kept.
void LogoIsolateManager::onInactive() {
    const qint64 lifetime = lifetimeSeconds();
    const qint64 timeout = kInactivityTimeout.count();
    LogoLog::debug(
        QStringLiteral("Logo isolate inactive for %1 seconds, disposing. Lifetime: %2s, Requests: %3")
            .arg(timeout)
            .arg(lifetime)
            .arg(m_requestsProcessed));
    measureMemory(QStringLiteral("inactivity_disposal"),
                  {{QStringLiteral("disposal_reason"), QStringLiteral("inactivity_timeout")},
                   {QStringLiteral("timeout_seconds"), timeout}});
    m_monitor.recordMetric(QStringLiteral("logo_isolate_inactivity_disposal"), kInactivityTimeout,
                           {{QStringLiteral("total_requests_processed"), m_requestsProcessed},
                            {QStringLiteral("peak_memory_usage"), m_peakMemory},
                            {QStringLiteral("initial_memory_usage"), m_initialMemory},
                            {QStringLiteral("memory_increase"), m_peakMemory - m_initialMemory},
                            {QStringLiteral("isolate_lifetime_seconds"), lifetime},
                            {QStringLiteral("timeout_seconds"), timeout},
                            {QStringLiteral("disposal_reason"), QStringLiteral("inactivity_timeout")}});
    // A lifetime under one second is rounded down to 0 and would divide by zero. As an example, 30
    // requests in 600 seconds give a rate of 0.05.
    if (m_requestsProcessed > 0 && lifetime > 0) {
        const double rate = double(m_requestsProcessed) / double(lifetime);
        LogoLog::debug(QStringLiteral("Isolate efficiency: %1 requests/second").arg(rate, 0, 'f', 2));
        m_monitor.recordMetric(QStringLiteral("logo_isolate_efficiency"), {},
                               {{QStringLiteral("requests_per_second"), rate},
                                {QStringLiteral("total_requests"), m_requestsProcessed},
                                {QStringLiteral("lifetime_seconds"), lifetime}});
    }
    stopWorker();
    m_active = false;
}

// Reads the resident memory of the whole process, not of the worker alone. A failure while
// measuring is logged and recorded here, so that it does not fail the search that asked for the
// reading.
void LogoIsolateManager::measureMemory(const QString& context, const QVariantMap& extra) {
    try {
        const qint64 current = ProcessMemory::residentBytes();
        // A reading of 0 is not taken as the baseline; the next positive one is.
        if (m_initialMemory == 0 && current > 0) {
            m_initialMemory = current;
        }
        m_peakMemory = std::max(m_peakMemory, current);
        // Negative when the process now uses less than at the baseline.
        const qint64 increase = current - m_initialMemory;
        LogoLog::debug(
            QStringLiteral("Logo isolate memory - Context: %1, Current: %2MB, Increase: %3MB, Peak: "
                           "%4MB, Requests: %5, Active: %6")
                .arg(context, oneDecimal(megabytes(current)), oneDecimal(megabytes(increase)),
                     oneDecimal(megabytes(m_peakMemory)))
                .arg(m_requestsProcessed)
                .arg(m_active ? QStringLiteral("true") : QStringLiteral("false")));
        if (m_requestsProcessed > 0) {
            // An increase of 30 MB over 20 requests is 30720 / 20 = 1536 KB each, above the limit
            // of 1024 KB, and gives the warning.
            const double perRequestKb = double(increase) / m_requestsProcessed / 1024.0;
            if (perRequestKb > 1024.0) {
                LogoLog::debug(QStringLiteral("WARNING: High memory usage per request: %1KB/request")
                                   .arg(oneDecimal(perRequestKb)));
                m_monitor.recordMetric(QStringLiteral("logo_isolate_memory_leak_warning"), {},
                                       {{QStringLiteral("memory_per_request_kb"), perRequestKb},
                                        {QStringLiteral("total_requests"), m_requestsProcessed},
                                        {QStringLiteral("context"), context}},
                                       false);
            }
        }
        QVariantMap metadata{{QStringLiteral("context"), context},
                             {QStringLiteral("current_memory_bytes"), current},
                             {QStringLiteral("memory_increase_bytes"), increase},
                             {QStringLiteral("peak_memory_bytes"), m_peakMemory},
                             {QStringLiteral("current_memory_mb"), megabytes(current)},
                             {QStringLiteral("memory_increase_mb"), megabytes(increase)},
                             {QStringLiteral("peak_memory_mb"), megabytes(m_peakMemory)},
                             {QStringLiteral("requests_processed"), m_requestsProcessed},
                             {QStringLiteral("isolate_active"), m_active},
                             {QStringLiteral("isolate_lifetime_seconds"), lifetimeSeconds()}};
        // Values in extra replace those above under the same key.
        metadata.insert(extra);
        m_monitor.recordMetric(QStringLiteral("logo_isolate_memory_usage"), {}, metadata);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        LogoLog::debug(QStringLiteral("Failed to record memory usage for logo isolate: ") + error);
        m_monitor.recordMetric(QStringLiteral("logo_isolate_memory_monitoring_error"), {},
                               {{QStringLiteral("error"), error}, {QStringLiteral("context"), context}},
                               false);
    }
}

void LogoIsolateManager::logFinalStats() {
    // Without a start time no worker was ever started, and there is nothing to report.
    if (!m_startTime) {
        return;
    }
    const qint64 increase = m_peakMemory - m_initialMemory;
    LogoLog::debug(QStringLiteral("Logo isolate final stats:"));
    LogoLog::debug(QStringLiteral("  - Lifetime: %1 seconds").arg(lifetimeSeconds()));
    LogoLog::debug(QStringLiteral("  - Total requests processed: %1").arg(m_requestsProcessed));
    LogoLog::debug(QStringLiteral("  - Initial memory: %1MB").arg(oneDecimal(megabytes(m_initialMemory))));
    LogoLog::debug(QStringLiteral("  - Peak memory: %1MB").arg(oneDecimal(megabytes(m_peakMemory))));
    LogoLog::debug(QStringLiteral("  - Memory increase: %1MB").arg(oneDecimal(megabytes(increase))));
    LogoLog::debug(QStringLiteral("  - Average memory per request: %1KB")
                       .arg(m_requestsProcessed == 0
                                ? QStringLiteral("0")
                                : oneDecimal(double(increase) / m_requestsProcessed / 1024.0)));
    // The same limit as in measureMemory(), 1 MB per request, here in bytes.
    if (m_requestsProcessed > 0 && double(increase) / m_requestsProcessed > 1024.0 * 1024.0) {
        LogoLog::debug(
            QStringLiteral("WARNING: Potential memory leak detected in logo isolate - %1MB per request")
                .arg(oneDecimal(megabytes(increase / m_requestsProcessed))));
    }
}

// Further calls do nothing, so the destructor may follow an explicit dispose(). The metadata at
// the end is an argument, so its values are those from before the disposal runs.
void LogoIsolateManager::dispose() {
    if (m_disposed) {
        return;
    }
    m_monitor.recordTimedSync(QStringLiteral("logo_isolate_dispose"),
                              [this] {
                                  LogoLog::debug(QStringLiteral("Disposing logo isolate manager"));
                                  // Set first, so that a search begun by code that reacts to the
                                  // rejections below already fails in requireUsable().
                                  m_disposed = true;
                                  logFinalStats();
                                  // The map is emptied before the loop because a rejected search
                                  // removes its id from m_pending, which must not change the
                                  // container being walked.
                                  const auto pending = std::exchange(m_pending, {});
                                  for (const auto& waiting : pending) {
                                      waiting->reject(std::make_exception_ptr(
                                          StateError(QStringLiteral("LogoIsolateManager disposed"))));
                                  }
                                  // The scheduled call holds a plain this, so it is dropped before
                                  // the manager can go away.
                                  m_inactivityTimer.reset();
                                  stopWorker();
                                  m_active = false;
                              },
                              {{QStringLiteral("total_requests_processed"), m_requestsProcessed},
                               {QStringLiteral("peak_memory_usage"), m_peakMemory},
                               {QStringLiteral("initial_memory_usage"), m_initialMemory},
                               {QStringLiteral("memory_increase"), m_peakMemory - m_initialMemory},
                               {QStringLiteral("isolate_lifetime_seconds"), lifetimeSeconds()},
                               {QStringLiteral("disposal_reason"), QStringLiteral("manual_dispose")}});
}
