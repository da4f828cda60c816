/*
 * Runs logo searches one after another on the event loop of the thread it lives on. receive()
 * queues request maps and starts drain() when it is idle; drain() awaits each search and emits a
 * response map for success or failure. Both work on one shared State, whose flags keep a second
 * loop from starting and tell a suspended one to end. A shutdown drops the queue and the client,
 * and the thread quits once no search is left suspended; a request cut off this way gets no
 * answer.
 */
#include "data/services/logo/logo_isolate_worker.h"

#include "data/datasources/logo_finder_remote_data_source_impl.h"
#include "data/repositories/logo_finder_repository_impl.h"
#include "data/services/logo/logo_isolate_request.h"
#include "data/services/logo/logo_isolate_response.h"
#include "data/services/logo/logo_log.h"

#include "core/helpers/exception_text.h"

#include "platform/http/http_client.h"

#include <QPointer>
#include <QThread>

// Shared with the running drain coroutine, which may outlive the worker by the time its request is
// cancelled.
struct LogoIsolateWorker::State {
    QList<QVariantMap> queue;
    // True from the start of drain() until its loop ends, suspensions included.
    bool draining = false;
    bool stopped = false;
    // Declared before the repository, which reaches this client through a non-owning pointer, so
    // that the repository is destroyed first.
    std::unique_ptr<HttpClient> client;
    std::shared_ptr<LogoFinderRepository> repository;
};

LogoIsolateWorker::LogoIsolateWorker(QString baseUrl, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_state(std::make_shared<State>()) {}

LogoIsolateWorker::~LogoIsolateWorker() {
    // Ending the HTTP client cancels a request in flight; the drain coroutine then sees the stop.
    m_state->stopped = true;
    m_state->queue.clear();
    m_state->repository.reset();
    m_state->client.reset();
}

void LogoIsolateWorker::start() {
    Q_EMIT ready();
}

void LogoIsolateWorker::receive(const QVariant& message) {
    // After a stop everything is dropped, a repeated shutdown message included.
    if (m_state->stopped) {
        return;
    }
    if (message.typeId() == QMetaType::QString && message.toString() == QLatin1String(kShutdown)) {
        LogoLog::debug(QStringLiteral("Logo isolate shutting down"));
        m_state->stopped = true;
        m_state->queue.clear();
        // Ending the client cancels a request in flight; its coroutine wakes from this thread's event
        // loop, so the loop runs until it has, and then ends.
        m_state->repository.reset();
        m_state->client.reset();
        // With a drain still suspended, quitting is left to its last lines; quitting here could
        // end the event loop before the coroutine has woken.
        if (!m_state->draining) {
            thread()->quit();
        }
        return;
    }
    if (message.typeId() != QMetaType::QVariantMap) {
        return;
    }
    m_state->queue.append(message.toMap());
    // If B arrives while A's search is awaited, B is only appended; the running loop takes it once
    // A is answered.
    if (!m_state->draining) {
        drain();
    }
}

QCoro::Task<> LogoIsolateWorker::drain() {
    // These locals live in the coroutine frame, so the code after the await can check for a stop
    // without touching a member of a destroyed worker.
    const std::shared_ptr<State> state = m_state;
    QPointer<LogoIsolateWorker> self(this);
    state->draining = true;
    while (!state->stopped && !state->queue.isEmpty()) {
        const QVariantMap message = state->queue.takeFirst();
        LogoIsolateResponse response;
        try {
            const LogoIsolateRequest request = LogoIsolateRequest::fromMap(message);
            if (!state->repository) {
                state->client = LogoFinderRemoteDataSourceImpl::makeOwnedClient(m_baseUrl);
                // The worker alone owns the client, so ending the worker cancels what it has in flight.
                std::shared_ptr<HttpClient> client(state->client.get(), [](HttpClient*) {});
                state->repository = std::make_shared<LogoFinderRepositoryImpl>(
                    std::make_shared<LogoFinderRemoteDataSourceImpl>(std::move(client)), request.apiKey);
            }
            LogoLog::debug(QStringLiteral("Processing logo request in isolate for query: ") + request.query);
            // This copy keeps the repository alive through the await even when a stop resets the
            // one in the state.
            const std::shared_ptr<LogoFinderRepository> repository = state->repository;
            std::exception_ptr failure;
            QString body;
            try {
                body = co_await repository->searchLogos(request.query);
            } catch (...) {
                // The exception is held back until the stop check below, so a search cancelled by
                // a stop ends silently instead of being answered as an error.
                failure = std::current_exception();
            }
            if (state->stopped || !self) {
                break;
            }
            // Parsing shares this try with the rethrow, so an unreadable body and a failed search
            // both become a failure under the request's own id.
            try {
                if (failure) {
                    std::rethrow_exception(failure);
                }
                response =
                    LogoIsolateResponse::success(LogoFinderSearchResponseModel::fromBody(body.toUtf8()),
                                                 request.id, Clock::system().now());
            } catch (...) {
                const QString error = exceptionText(std::current_exception());
                LogoLog::debug(QStringLiteral("Error in logo isolate processing: ") + error);
                response = LogoIsolateResponse::failure(error, request.id, Clock::system().now());
            }
        } catch (...) {
            // Reached when the request map cannot be read or the client cannot be set up, before a
            // search has begun.
            const QString error = exceptionText(std::current_exception());
            LogoLog::debug(QStringLiteral("Error processing logo request in isolate: ") + error);
            response = LogoIsolateResponse::failure(QStringLiteral("Failed to process request: ") + error,
                                                    QStringLiteral("unknown"), Clock::system().now());
        }
        Q_EMIT self->answered(response.toMap());
    }
    state->draining = false;
    if (state->stopped) {
        // The current thread is asked directly because the worker may already be gone. A loop that
        // ended on an empty queue leaves the thread running.
        QThread::currentThread()->quit();
    }
}
