/*
 * Supplies the two decisions behind the retry loop: how long to wait after a failed attempt, and
 * which attachment error a failure becomes.
 */
#include "data/services/attachment_network_service.h"

#include "core/helpers/exception_text.h"
#include "platform/backend/backend_exception.h"

#include <algorithm>

using namespace std::chrono_literals;

std::chrono::milliseconds AttachmentNetworkService::retryDelay(int attempt) {
    // Attempt 2 waits 4 s; attempt 6 would give 36 s and is cut to 30 s. Zero is raised to 1 s.
    return std::clamp<std::chrono::milliseconds>(std::chrono::seconds(attempt * attempt), 1s, 30s);
}

AttachmentException AttachmentNetworkService::classifyFailure(const std::exception_ptr& failure,
                                                              const QString& fileName) {
    try {
        // Rethrowing is the way to recover the concrete type from an exception pointer. Attachment
        // errors are matched first so their kind, which decides on a retry, survives.
        std::rethrow_exception(failure);
    } catch (const AttachmentException& error) {
        return error;
    } catch (const BackendException& error) {
        switch (error.error().kind) {
            case BackendErrorKind::timeout:
                return AttachmentException::processingTimeout(fileName, QStringLiteral("network request"));
            case BackendErrorKind::network:
                return AttachmentException::networkError(
                    QStringLiteral("Network connection failed: ") + error.error().message, failure, fileName);
            default:
                return AttachmentException::networkError(
                    QStringLiteral("HTTP error: ") + error.error().message, failure, fileName);
        }
    } catch (...) {
    }
    // Other exception types carry no kind, so the text decides; lower-casing lets "Timeout" match
    // as well.
    const QString text = exceptionText(failure);
    if (text.toLower().contains(QLatin1String("timeout"))) {
        return AttachmentException::processingTimeout(fileName, QStringLiteral("network operation"));
    }
    return AttachmentException::networkError(QStringLiteral("Network operation failed: ") + text, failure,
                                             fileName);
}
