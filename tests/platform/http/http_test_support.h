#pragma once

#include "platform/http/http_client.h"

#include "support/local_http_server.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <optional>
#include <ostream>

inline void PrintTo(HttpErrorKind kind, std::ostream* stream) {
    *stream << toString(kind).toStdString();
}

// HttpClient::send never throws, so waiting on it directly cannot hang on an exception.
inline HttpResponse sendAndWait(HttpClient& client, HttpRequest request) {
    return QCoro::waitFor(client.send(std::move(request)));
}

inline std::optional<HttpErrorKind> kindOf(const HttpResponse& response) {
    return response.error ? std::optional(response.error->kind) : std::nullopt;
}

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
inline int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Runs `action` on this thread's event loop once `server` has recorded `count` requests; polls rather than
// blocks, since the client needs the event loop to send them.
inline void whenRequestsArrive(const LocalHttpServer& server, int count, std::function<void()> action) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &server, count, action = std::move(action)] {
        if (server.requests().size() >= count) {
            poll->stop();
            poll->deleteLater();
            action();
        }
    });
    poll->start();
}
