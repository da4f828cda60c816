#include "platform/http/http_exchange.h"

#include "platform/http/http_format.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kBodyWatchInterval = 50ms;
// The most read out of a reply at once, so a compressed answer never decodes into more than this past the
// limit.
constexpr qint64 kDrainStep = 1024 * 1024;

// The wake-ups of this thread queued and not run yet, by the object they are queued on.
QHash<QObject*, std::coroutine_handle<>>& queuedWakeUps() {
    thread_local QHash<QObject*, std::coroutine_handle<>> wakeUps;
    return wakeUps;
}

// A client destroyed after the event loop ran for the last time, as when the application quits while a
// request is on its way, queues a wake-up that would never run: its caller would wait for ever and its
// coroutine never be freed. Such wake-ups run as the application object ends.
void runQueuedWakeUps() {
    while (!queuedWakeUps().isEmpty()) {
        const QHash<QObject*, std::coroutine_handle<>> wakeUps = std::exchange(queuedWakeUps(), {});
        for (const auto& [waker, waiting] : wakeUps.asKeyValueRange()) {
            delete waker;
            waiting.resume();
        }
    }
}

}  // namespace

HttpExchange::HttpExchange(QNetworkReply* reply, const HttpTimeouts& timeouts,
                           std::optional<qint64> maxBodyBytes, HttpCancelToken cancelToken, QString host,
                           bool sendsBody, bool drainsBody)
    : m_reply(reply),
      m_timeouts(timeouts),
      m_maxBodyBytes(maxBodyBytes),
      m_cancelToken(std::move(cancelToken)),
      m_host(std::move(host)),
      m_sendsBody(sendsBody),
      m_drainsBody(drainsBody) {
    m_phaseTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_phaseTimer, &QTimer::timeout, this, &HttpExchange::onPhaseTimeout);
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        stop(HttpErrorKind::timeout, QStringLiteral("The request to %1 did not finish within %2")
                                         .arg(m_host, HttpFormat::duration(*m_timeouts.total)));
    });

    connect(reply, &QNetworkReply::encrypted, this, [this] { enterPhase(Phase::sending); });
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpExchange::onUploadProgress);
    connect(reply, &QNetworkReply::requestSent, this, [this] { enterPhase(Phase::receiving); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onMetaDataChanged);
    // The body stays in the reply until it has finished: draining a decompressed answer early keeps
    // Qt from storing it in the cache.
    connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { enterPhase(Phase::receiving); });
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    connect(reply, &QObject::destroyed, this, &HttpExchange::onReplyDestroyed);
    // Qt announces answer data only once its network thread pauses, which a server that sends without
    // pause never lets happen: the answer would grow unseen. The reply is therefore also looked at on a
    // timer.
    m_bodyWatch.setInterval(kBodyWatchInterval);
    connect(&m_bodyWatch, &QTimer::timeout, this, &HttpExchange::watchBody);
    m_bodyWatch.start();
    m_cancelSubscription = m_cancelToken.subscribe(
        [this] { stop(HttpErrorKind::cancelled, QStringLiteral("The request was cancelled")); });

    if (m_timeouts.total) {
        m_totalTimer.start(*m_timeouts.total);
    }
    enterPhase(Phase::connecting);
    // A reply can end before anything is connected to it (an address the network layer rejects at once).
    if (reply->isFinished()) {
        QMetaObject::invokeMethod(this, &HttpExchange::onFinished, Qt::QueuedConnection);
    }
}

HttpExchange::~HttpExchange() {
    m_cancelToken.unsubscribe(m_cancelSubscription);
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished()) {
            m_reply->abort();
        }
        m_reply->deleteLater();
    }
}

void HttpExchange::enterPhase(Phase phase) {
    if (m_settled || phase < m_phase) {
        return;
    }
    m_phase = phase;
    std::optional<std::chrono::milliseconds> limit;
    switch (phase) {
        case Phase::connecting:
            limit = m_timeouts.connect;
            // Without a body the network layer reports nothing between the start and the first answer
            // bytes, so the wait for the answer counts from the start too, and the smaller limit decides.
            if (!m_sendsBody && m_timeouts.receive && (!limit || *m_timeouts.receive <= *limit)) {
                limit = m_timeouts.receive;
                m_connectingOnReceiveLimit = true;
            }
            break;
        case Phase::sending:
            limit = m_timeouts.send;
            break;
        case Phase::receiving:
            limit = m_timeouts.receive;
            break;
    }
    if (limit) {
        m_phaseTimer.start(*limit);
    } else {
        m_phaseTimer.stop();
    }
}

void HttpExchange::onPhaseTimeout() {
    switch (m_phase) {
        case Phase::connecting:
            if (m_connectingOnReceiveLimit) {
                stop(HttpErrorKind::timeout, QStringLiteral("No answer from %1 for %2")
                                                 .arg(m_host, HttpFormat::duration(*m_timeouts.receive)));
                break;
            }
            stop(HttpErrorKind::timeout, QStringLiteral("No connection to %1 within %2")
                                             .arg(m_host, HttpFormat::duration(*m_timeouts.connect)));
            break;
        case Phase::sending:
            stop(HttpErrorKind::timeout, QStringLiteral("Sending the request to %1 stalled for %2")
                                             .arg(m_host, HttpFormat::duration(*m_timeouts.send)));
            break;
        case Phase::receiving:
            stop(HttpErrorKind::timeout, QStringLiteral("No answer from %1 for %2")
                                             .arg(m_host, HttpFormat::duration(*m_timeouts.receive)));
            break;
    }
}

void HttpExchange::onUploadProgress(qint64 sent, qint64 total) {
    if (total > 0 && sent >= total) {
        enterPhase(Phase::receiving);
    } else if (sent > 0) {
        enterPhase(Phase::sending);
    }
}

void HttpExchange::onMetaDataChanged() {
    enterPhase(Phase::receiving);
    if (!m_reply || !m_maxBodyBytes) {
        return;
    }
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > *m_maxBodyBytes) {
        stop(HttpErrorKind::tooLarge, QStringLiteral("The answer from %1 is larger than %2")
                                          .arg(m_host, HttpFormat::size(*m_maxBodyBytes)));
    }
}

void HttpExchange::onReadyRead() {
    if (m_settled || !m_reply) {
        return;
    }
    enterPhase(Phase::receiving);
    if (m_drainsBody) {
        drainBody();
    } else {
        checkBodySize(m_reply->bytesAvailable());
    }
}

void HttpExchange::watchBody() {
    if (m_settled || !m_reply || m_reply->bytesAvailable() <= 0) {
        return;
    }
    if (!m_drainsBody) {
        checkBodySize(m_reply->bytesAvailable());
    } else if (drainBody() && !m_settled) {
        enterPhase(Phase::receiving);
    }
}

bool HttpExchange::drainBody() {
    bool read = false;
    while (!m_settled && m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 room = m_maxBodyBytes ? *m_maxBodyBytes + 1 - m_result.body.size() : kDrainStep;
        const QByteArray part = m_reply->read(std::min(room, kDrainStep));
        if (part.isEmpty()) {
            break;
        }
        read = true;
        m_result.body.append(part);
        checkBodySize(m_result.body.size());
    }
    return read;
}

void HttpExchange::checkBodySize(qint64 size) {
    if (m_maxBodyBytes && size > *m_maxBodyBytes) {
        stop(HttpErrorKind::tooLarge, QStringLiteral("The answer from %1 is larger than %2")
                                          .arg(m_host, HttpFormat::size(*m_maxBodyBytes)));
    }
}

void HttpExchange::onFinished() {
    if (m_settled || !m_reply) {
        return;
    }
    if (m_drainsBody) {
        drainBody();
    } else {
        m_result.body = m_reply->readAll();
        checkBodySize(m_result.body.size());
    }
    if (m_settled) {
        return;
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are failures of the connection or a proxy; any other code with a status is Qt's name
    // for an HTTP status that did arrive (it calls a 400 an invalid protocol operation, for one).
    const bool connectionFailure = error != QNetworkReply::NoError && int(error) < 200;
    if (error == QNetworkReply::OperationCanceledError) {
        m_result.failure =
            HttpError{HttpErrorKind::cancelled, 0, QStringLiteral("The request was cancelled"), {}};
    } else if (error == QNetworkReply::TimeoutError) {
        m_result.failure = HttpError{
            HttpErrorKind::timeout, 0, QStringLiteral("The connection to %1 timed out").arg(m_host), {}};
    } else if (connectionFailure || !status.isValid()) {
        const bool protocol = int(error) >= 300 && int(error) < 400;
        m_result.failure = HttpError{protocol ? HttpErrorKind::network : HttpErrorKind::noConnection,
                                     0,
                                     HttpFormat::transportFailure(error, m_host),
                                     {}};
    } else {
        m_result.status = status.toInt();
        m_result.reasonPhrase = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        for (const auto& [name, value] : m_reply->rawHeaderPairs()) {
            m_result.headers.add(name, value);
        }
        m_result.fromCache = m_reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    }
    settle();
}

void HttpExchange::onReplyDestroyed() {
    if (!m_settled) {
        m_result.failure = HttpError{HttpErrorKind::cancelled,
                                     0,
                                     QStringLiteral("The HTTP client was closed before the answer arrived"),
                                     {}};
        settle();
    }
}

void HttpExchange::stop(HttpErrorKind kind, const QString& message) {
    if (m_settled) {
        return;
    }
    m_result = Result{};
    m_result.failure = HttpError{kind, 0, message, {}};
    settle();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void HttpExchange::wakeRemainingCallersAtTheEnd() {
    [[maybe_unused]] static const bool added = (qAddPostRoutine(runQueuedWakeUps), true);
}

void HttpExchange::settle() {
    m_settled = true;
    m_phaseTimer.stop();
    m_totalTimer.stop();
    m_bodyWatch.stop();
    m_cancelToken.unsubscribe(m_cancelSubscription);
    if (!m_waiting) {
        return;
    }
    // Resumed from the event loop: the awaiting coroutine may then destroy this exchange, which must not
    // happen inside one of its own signal handlers.
    auto* waker = new QObject;
    queuedWakeUps().insert(waker, m_waiting);
    QMetaObject::invokeMethod(
        waker,
        [waker] {
            const std::coroutine_handle<> waiting = queuedWakeUps().take(waker);
            waker->deleteLater();
            waiting.resume();
        },
        Qt::QueuedConnection);
    m_waiting = {};
}
