#include "support/local_http_server.h"

#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>

namespace {

// A delayed reply holds one worker for its delay, and every kept-alive connection holds one too.
constexpr std::size_t kWorkerThreads = 32;

// `query` is getsockname or getpeername, for the near or the far end. Descriptors that are no
// socket, are not connected when the peer is asked for, or are not IPv4 give -1, which matches no
// real port.
int boundPort(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) {
        return -1;
    }
    return ntohs(address.sin_port);
}

// cpp-httplib shows handlers no socket, so connections are found among the process's descriptors by their
// ports and shut down; the library's next read or write on one fails and it closes it without an answer.
void shutDownConnections(int serverPort, int clientPort = -1) {
    // With an error code, a directory that cannot be opened yields an empty loop instead of an
    // exception, which matters because the destructor calls this.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        // Accepted connections have the server's port at their near end. A client in the same
        // process has it at the far end, so its own socket is passed over.
        if (boundPort(fd, ::getsockname) != serverPort) {
            continue;
        }
        const int peerPort = boundPort(fd, ::getpeername);
        // The listening socket shares the port but has no peer, so it gives -1 and is left alone.
        // A negative clientPort selects every connection of this server.
        if (peerPort > 0 && (clientPort < 0 || peerPort == clientPort)) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = QString::fromStdString(request.method);
    recorded.path = QString::fromStdString(request.path);
    for (const auto& [name, value] : request.params) {
        recorded.query.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    for (const auto& [name, value] : request.headers) {
        // Lower case lets tests look a header up under one spelling, however the client wrote it.
        const QString key = QString::fromStdString(name).toLower();
        // The library adds the connection's addresses as headers the client never sent.
        if (key == u"remote_addr" || key == u"remote_port" || key == u"local_addr" || key == u"local_port") {
            continue;
        }
        QString& joined = recorded.headers[key];
        // Headers sent more than once become one value in the order the library lists them: "a"
        // and "b" give "a, b".
        joined += (joined.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(value);
    }
    recorded.body = QByteArray::fromStdString(request.body);
    return recorded;
}

}  // namespace

// A body that is not JSON, or is JSON but no object, gives an empty object; use `body` to tell
// these cases apart.
QJsonObject RecordedRequest::bodyJson() const {
    return QJsonDocument::fromJson(body).object();
}

ScriptedReply ScriptedReply::json(const QJsonObject& body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

ScriptedReply ScriptedReply::json(const QJsonArray& body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

ScriptedReply ScriptedReply::text(const QString& body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body.toUtf8();
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

ScriptedReply ScriptedReply::png(QByteArray body) {
    ScriptedReply reply;
    reply.body = std::move(body);
    reply.contentType = "image/png";
    return reply;
}

// Builds on text() with an empty body, so the reply also carries the plain text content type.
ScriptedReply ScriptedReply::redirect(const QString& location, int status) {
    ScriptedReply reply = text(QString(), status);
    reply.headers.insert("Location", location.toUtf8());
    return reply;
}

ScriptedReply ScriptedReply::raw(int status, const QByteArray& body, std::chrono::milliseconds delay) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.delay = delay;
    return reply;
}

// Sends `head` once and then `filler` again and again. Without `totalBytes` the body has no end of
// its own and stops only when the client leaves or the server shuts down.
ScriptedReply ScriptedReply::streamed(QByteArray head, QByteArray filler, std::optional<qint64> totalBytes,
                                      std::chrono::milliseconds interval) {
    ScriptedReply reply;
    reply.stream = Stream{std::move(head), std::move(filler), totalBytes};
    reply.chunkInterval = interval;
    return reply;
}

LocalHttpServer::LocalHttpServer(int port) : m_server(std::make_unique<httplib::Server>()) {
    // The library takes ownership of the pool. The fixed size bounds how many connections are
    // served at once; further ones wait for a free worker.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    m_server->set_tcp_nodelay(true);
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        this->serve(request, response);
    };
    // One pattern catches each path, so the choice of route is left to routeFor() and routes can
    // be added while the server runs.
    const std::string any = ".*";
    m_server->Get(any, serve).Post(any, serve).Put(any, serve).Patch(any, serve).Delete(any, serve);

    // Binds before the thread starts, so that the port is known and a failure can be thrown to the
    // caller. Both branches give -1 when binding fails.
    m_port = port > 0 ? (m_server->bind_to_port("127.0.0.1", port) ? port : -1)
                      : m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("LocalHttpServer cannot bind a port on 127.0.0.1");
    }
    m_thread = std::thread([this] {
        // Workers inherit this mask and the name: a write to a connection the client already closed must
        // fail with EPIPE instead of killing the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        pthread_setname_np(pthread_self(), kThreadName);
        m_server->listen_after_bind();
    });
    // stop() does nothing before the accept loop runs, so the destructor could otherwise join forever.
    while (!m_server->is_running()) {
        std::this_thread::yield();
    }
}

// The flag is set under the lock so that a worker about to wait cannot miss it. Waking the delayed
// replies comes before the join, which would otherwise last as long as the longest delay.
LocalHttpServer::~LocalHttpServer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    // A client that outlives the server would otherwise hold a worker for the whole keep-alive time.
    shutDownConnections(m_port);
    m_thread.join();
}

QUrl LocalHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void LocalHttpServer::on(const QString& method, const QString& path, ScriptedReply reply) {
    onHandler(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

// The counter is shared because routeFor() hands out a copy of the handler per request. Two
// replies are served as first, second, second, and so on.
void LocalHttpServer::onSequence(const QString& method, const QString& path, QList<ScriptedReply> replies) {
    Q_ASSERT(!replies.isEmpty());
    auto next = std::make_shared<std::atomic<qsizetype>>(0);
    onHandler(method, path, [replies = std::move(replies), next](const RecordedRequest&) {
        return replies.at(std::min(next->fetch_add(1), replies.size() - 1));
    });
}

// The method is stored in upper case to match what clients send, so "get" works too; the path is
// compared as given. Registering the same method and path again takes over from the earlier
// handler.
void LocalHttpServer::onHandler(const QString& method, const QString& path, Handler handler) {
    const std::lock_guard lock(m_mutex);
    m_routes.insert({method.toUpper(), path}, std::move(handler));
}

QList<RecordedRequest> LocalHttpServer::requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

RecordedRequest LocalHttpServer::lastRequest() const {
    const std::lock_guard lock(m_mutex);
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

void LocalHttpServer::clearRequests() {
    const std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Counts the requests recorded since the last clearRequests(), not those arriving after this call.
// A request counts once it is received, even if its answer is still held back. Returns false on
// timeout.
bool LocalHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

LocalHttpServer::Handler LocalHttpServer::routeFor(const QString& method, const QString& path) const {
    const std::lock_guard lock(m_mutex);
    if (const auto exact = m_routes.constFind({method, path}); exact != m_routes.cend()) {
        return exact.value();
    }
    Handler best;
    // Starts below 0 so that a lone "*", whose prefix has length 0, can still match.
    qsizetype bestLength = -1;
    for (auto route = m_routes.cbegin(); route != m_routes.cend(); ++route) {
        const auto& [routeMethod, pattern] = route.key();
        if (routeMethod == method && pattern.endsWith(u'*') && pattern.size() - 1 > bestLength &&
            path.startsWith(QStringView(pattern).chopped(1))) {
            best = route.value();
            bestLength = pattern.size() - 1;
        }
    }
    return best;
}

void LocalHttpServer::serve(const httplib::Request& request, httplib::Response& response) {
    const RecordedRequest recorded = record(request);
    {
        const std::lock_guard lock(m_mutex);
        m_requests.append(recorded);
    }
    m_changed.notify_all();

    // Handlers run without the lock so they may call back into the server.
    const Handler handler = routeFor(recorded.method, recorded.path);
    const QJsonObject noRoute{
        {QStringLiteral("error"), QStringLiteral("no route for %1 %2").arg(recorded.method, recorded.path)}};
    const ScriptedReply reply = handler ? handler(recorded) : ScriptedReply::json(noRoute, 404);
    if (reply.delay.count() > 0) {
        std::unique_lock lock(m_mutex);
        // A wait instead of a sleep, so the destructor can end it early; the reply then goes on
        // without the rest of its delay.
        m_changed.wait_for(lock, reply.delay, [this] { return m_stopping; });
    }
    if (reply.dropConnection) {
        // The remote port singles out this client's connection, so others stay open. A delay set
        // on the reply has already passed.
        shutDownConnections(m_port, request.remote_port);
        return;
    }
    response.status = reply.status;
    for (auto header = reply.headers.cbegin(); header != reply.headers.cend(); ++header) {
        response.set_header(header.key().toStdString(), header.value().toStdString());
    }
    if (reply.stream) {
        // The provider runs after serve() has returned, so its progress lives on the heap and the
        // stream is captured by copy.
        auto sent = std::make_shared<qint64>(0);
        response.set_chunked_content_provider(
            reply.contentType.toStdString(), [this, stream = *reply.stream, interval = reply.chunkInterval,
                                              sent](size_t, httplib::DataSink& sink) {
                if (stream.streamBytes && *sent >= *stream.streamBytes) {
                    sink.done();
                    return true;
                }
                {
                    std::unique_lock lock(m_mutex);
                    const auto stopping = [this] { return m_stopping; };
                    // The first piece goes out without a pause, later ones after the interval.
                    // Returning false breaks the response off, so shutdown need not wait for an
                    // endless stream.
                    if (*sent > 0 && interval.count() > 0 ? m_changed.wait_for(lock, interval, stopping)
                                                          : stopping()) {
                        return false;
                    }
                }
                QByteArray chunk = *sent == 0 ? stream.head : stream.filler;
                if (stream.streamBytes) {
                    // Cuts the last piece to the exact total: head 10, filler 4 and total 16 send
                    // 10, 4 and 2 bytes.
                    chunk.truncate(qMin<qint64>(chunk.size(), *stream.streamBytes - *sent));
                }
                *sent += chunk.size();
                return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
            });
        return;
    }
    // A stream takes precedence over chunks, and chunks over the plain body, which is sent with
    // its length.
    if (reply.chunks.isEmpty()) {
        response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        return;
    }
    auto sent = std::make_shared<qsizetype>(0);
    response.set_chunked_content_provider(
        reply.contentType.toStdString(),
        [this, chunks = reply.chunks, interval = reply.chunkInterval, sent](size_t, httplib::DataSink& sink) {
            if (*sent >= chunks.size()) {
                sink.done();
                return true;
            }
            // Pauses lie between chunks only: three chunks have two pauses, none before the first.
            if (*sent > 0 && interval.count() > 0) {
                std::unique_lock lock(m_mutex);
                if (m_changed.wait_for(lock, interval, [this] { return m_stopping; })) {
                    return false;
                }
            }
            const QByteArray& chunk = chunks.at((*sent)++);
            return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
        });
}
