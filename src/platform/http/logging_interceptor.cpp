/*
 * Turns requests and their outcomes into lines for the sink, passing addresses and headers through
 * HttpRedaction first. With header logging on, intercept writes a line before sending; observe
 * writes one for every outcome. Neither changes the request or stops it, and the sink must be
 * callable, since an empty std::function throws.
 */
#include "platform/http/logging_interceptor.h"

#include "platform/http/http_redaction.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

LoggingInterceptor::LoggingInterceptor(Sink sink, bool logHeaders)
    : m_sink(std::move(sink)), m_logHeaders(logHeaders) {}

std::optional<HttpError> LoggingInterceptor::intercept(HttpRequest& request, const QUrl& url) {
    if (m_logHeaders) {
        m_sink(QStringLiteral("HTTP %1 %2 headers: %3")
                   .arg(QString::fromLatin1(request.method), HttpRedaction::maskedUrl(url),
                        HttpRedaction::maskedHeaders(request.headers)));
    }
    return std::nullopt;
}

void LoggingInterceptor::observe(const HttpRequest& request, const QUrl& url, const HttpResponse& response) {
    QString outcome;
    if (response.status > 0) {
        outcome = QString::number(response.status);
        if (response.fromCache) {
            outcome += QLatin1String(" from cache");
        }
    }
    // An httpStatus error adds nothing because the number already tells it; another failure after
    // a 200 reads "200, failed (...)", and without a status just "failed (...)".
    if (response.error && response.error->kind != HttpErrorKind::httpStatus) {
        outcome +=
            (outcome.isEmpty() ? QString() : QStringLiteral(", ")) +
            QStringLiteral("failed (%1): %2").arg(toString(response.error->kind), response.error->message);
    }
    m_sink(QStringLiteral("HTTP %1 %2 -> %3 (%4 ms)")
               .arg(QString::fromLatin1(request.method), HttpRedaction::maskedUrl(url), outcome,
                    QString::number(response.elapsed.count())));
}
