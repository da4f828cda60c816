#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

/// One request as the server received it; header names are lower-cased, repeated headers joined by ", ".
struct RecordedRequest {
    QString method;
    QString path;
    QMap<QString, QString> query;
    QMap<QString, QString> headers;
    QByteArray body;

    /// The body parsed as a JSON object; empty when the body is not one.
    QJsonObject bodyJson() const;
};

/// An answer a route gives; `delay` waits on the server thread, `dropConnection` closes without answering
/// (QNetworkAccessManager resends a GET, PUT or DELETE whose connection closed unanswered, so it may be
/// recorded again).
struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QMap<QByteArray, QByteArray> headers;
    std::chrono::milliseconds delay{0};
    bool dropConnection = false;
    /// When not empty, these go out in place of `body`, chunked without a Content-Length and
    /// `chunkInterval` apart, so a client sees a body that trickles in.
    QList<QByteArray> chunks;
    std::chrono::milliseconds chunkInterval{0};
    /// When set, goes out in place of `body` and `chunks`, chunked as they are: `head`, then `filler`
    /// over and over until `streamBytes` went out, or until the client goes away when that is not set.
    /// Made as it is sent, so a body of a gigabyte, or an endless one, costs the server no memory.
    struct Stream {
        QByteArray head;
        QByteArray filler;
        std::optional<qint64> streamBytes;
    };
    std::optional<Stream> stream;

    static ScriptedReply json(const QJsonObject& body, int status = 200);
    static ScriptedReply json(const QJsonArray& body, int status = 200);
    static ScriptedReply text(const QString& body, int status = 200);
    /// `body` as a PNG picture, without Cache-Control or Expires, as many picture hosts answer.
    static ScriptedReply png(QByteArray body);
    /// An empty answer with `status` that sends the client on to `location`.
    static ScriptedReply redirect(const QString& location, int status = 302);
    /// `body` as it stands, sent as JSON after `delay`.
    static ScriptedReply raw(int status, const QByteArray& body, std::chrono::milliseconds delay = {});
    /// A 200 JSON answer of `totalBytes`, or an endless one, that starts with `head` and goes on with
    /// `filler`, `interval` apart.
    static ScriptedReply streamed(QByteArray head, QByteArray filler, std::optional<qint64> totalBytes,
                                  std::chrono::milliseconds interval = {});
};

/// An HTTP server on 127.0.0.1 that answers from threads of its own, so a client awaiting a reply on the
/// UI thread never waits on itself. Every method may be called from any thread while it runs.
class LocalHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    /// The name of every thread the server runs, so a probe can tell the server's work from its client's.
    static constexpr const char* kThreadName = "local-http";

    /// Listens on `port` of 127.0.0.1, or an ephemeral one for 0, until destroyed; throws
    /// std::runtime_error when it cannot bind.
    explicit LocalHttpServer(int port = 0);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return m_port; }
    /// "http://127.0.0.1:<port>".
    QUrl baseUrl() const;

    /// Routes match the exact path, or every path starting with `path` minus a trailing "*"; an exact
    /// route beats a prefix and a longer prefix a shorter one. Registering a route again replaces it.
    void on(const QString& method, const QString& path, ScriptedReply reply);
    /// Answers the replies in turn, then repeats the last one; `replies` must not be empty.
    void onSequence(const QString& method, const QString& path, QList<ScriptedReply> replies);
    /// The handler runs on a server thread, possibly on several at once.
    void onHandler(const QString& method, const QString& path, Handler handler);

    /// Every request received so far, unmatched ones included, in arrival order.
    QList<RecordedRequest> requests() const;
    /// The latest request, or an empty one when none came.
    RecordedRequest lastRequest() const;
    void clearRequests();
    /// Blocks the calling thread until `count` requests were recorded; false when `timeout` passed first.
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;

private:
    void serve(const httplib::Request& request, httplib::Response& response);
    Handler routeFor(const QString& method, const QString& path) const;

    std::unique_ptr<httplib::Server> m_server;
    int m_port = -1;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QMap<QPair<QString, QString>, Handler> m_routes;
    QList<RecordedRequest> m_requests;
    bool m_stopping = false;
};
