#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_error.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_timeouts.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <optional>

class QNetworkReply;

/// One network round trip of HttpClient (a redirect starts another): watches a reply's time-outs,
/// body limit and cancellation, gathers its answer, and wakes the coroutine awaiting it from the event
/// loop, so the awaiting code may destroy the exchange as soon as it runs again.
class HttpExchange final : public QObject {
    Q_OBJECT

public:
    struct Result {
        /// 0 when no complete answer arrived.
        int status = 0;
        QByteArray reasonPhrase;
        HttpHeaders headers;
        QByteArray body;
        bool fromCache = false;
        /// Set when the round trip failed before a complete answer arrived.
        std::optional<HttpError> failure;
    };

    class Awaiter {
    public:
        explicit Awaiter(HttpExchange& exchange) : m_exchange(exchange) {}
        bool await_ready() const noexcept { return m_exchange.m_settled; }
        void await_suspend(std::coroutine_handle<> waiting) { m_exchange.m_waiting = waiting; }
        void await_resume() const noexcept {}

    private:
        HttpExchange& m_exchange;
    };

    /// Takes ownership of `reply`; `host` names the server in failure messages. `sendsBody` tells whether
    /// the request has a body, whose upload progress shows when the connection is up. `drainsBody` has the
    /// answer read out of the reply as it arrives, so its limit counts the decoded bytes however
    /// compressed they came; an answer the cache may store stays in the reply until it has finished.
    HttpExchange(QNetworkReply* reply, const HttpTimeouts& timeouts, std::optional<qint64> maxBodyBytes,
                 HttpCancelToken cancelToken, QString host, bool sendsBody, bool drainsBody);
    ~HttpExchange() override;

    /// Has the wake-ups still queued when the application object ends run then; every client calls it
    /// when made, so a client ended by an earlier end-of-application routine is still covered.
    static void wakeRemainingCallersAtTheEnd();

    /// `co_await exchange.settled()` resumes once the round trip has ended.
    Awaiter settled() { return Awaiter(*this); }
    const Result& result() const { return m_result; }

private:
    enum class Phase { connecting, sending, receiving };

    void enterPhase(Phase phase);
    void onPhaseTimeout();
    void onUploadProgress(qint64 sent, qint64 total);
    void onMetaDataChanged();
    void onReadyRead();
    void checkBodySize(qint64 size);
    /// Reads what the reply holds into the result, stopping as tooLarge once it passes the limit; true
    /// when anything was read.
    bool drainBody();
    void watchBody();
    void onFinished();
    void onReplyDestroyed();
    /// Ends the round trip early with `kind`; the reply is aborted.
    void stop(HttpErrorKind kind, const QString& message);
    void settle();

    QPointer<QNetworkReply> m_reply;
    HttpTimeouts m_timeouts;
    std::optional<qint64> m_maxBodyBytes;
    HttpCancelToken m_cancelToken;
    int m_cancelSubscription = -1;
    QString m_host;
    bool m_sendsBody = false;
    bool m_drainsBody = false;
    // Whether the connecting phase runs on the receive limit, which is then the smaller one.
    bool m_connectingOnReceiveLimit = false;
    Phase m_phase = Phase::connecting;
    QTimer m_phaseTimer;
    QTimer m_totalTimer;
    QTimer m_bodyWatch;
    Result m_result;
    bool m_settled = false;
    std::coroutine_handle<> m_waiting;
};
