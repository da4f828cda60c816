/*
 * Turns a failed HTTP exchange into a BackendError, and such an error into one line of text. An
 * answer with a refusing status keeps the kind of the service that was asked, and that kind
 * decides which JSON fields of the body are read. Timeouts, a missing configuration and the other
 * transport failures get kinds of their own, and their bodies are not read. When a refusal's body
 * yields no message, the HTTP error's message stands in.
 */
#include "platform/backend/backend_error.h"

#include "platform/http/http_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// A text field of an error body; numbers (the auth service's "code": 400) and objects come out as text.
QString backendErrorField(const QJsonObject& body, QStringView key) {
    const QJsonValue value = body.value(key);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        // toInteger() yields 0 for a number with a fraction, so 400 becomes "400" but 1.5 becomes
        // "0".
        return QString::number(value.toInteger());
    }
    if (value.isObject() || value.isArray()) {
        return QString::fromUtf8(value.isObject()
                                     ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// The order of `keys` is their priority. A field that is absent, null, boolean or an empty string
// gives an empty text, and the next key is tried.
QString firstBackendErrorField(const QJsonObject& body, std::initializer_list<QStringView> keys) {
    for (const QStringView key : keys) {
        const QString text = backendErrorField(body, key);
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

// Reads the refusal in the body form of each service; leaves the fields empty when the body is none.
void readServiceBody(BackendError& error, const QByteArray& body) {
    // A body that is no JSON, or is a list, gives an empty object here and leaves the error
    // untouched, so fromHttp() can fall back to the HTTP message.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (object.isEmpty()) {
        return;
    }
    switch (error.kind) {
        case BackendErrorKind::auth:
            error.code = firstBackendErrorField(object, {u"error_code", u"error"});
            error.message = firstBackendErrorField(object, {u"msg", u"message", u"error_description"});
            break;
        case BackendErrorKind::database:
            error.code = backendErrorField(object, u"code");
            error.message = backendErrorField(object, u"message");
            error.details = backendErrorField(object, u"details");
            break;
        case BackendErrorKind::storage:
            error.code = backendErrorField(object, u"error");
            error.message = backendErrorField(object, u"message");
            // Both "409" and 409 end up as 409. An absent or non-numeric field becomes 0, which
            // makes status() fall back to httpStatus.
            error.statusCode = backendErrorField(object, u"statusCode").toInt();
            break;
        case BackendErrorKind::function:
            error.code = backendErrorField(object, u"code");
            error.message = firstBackendErrorField(object, {u"error", u"message", u"msg"});
            break;
        case BackendErrorKind::network:
        case BackendErrorKind::timeout:
        case BackendErrorKind::notConfigured:
            break;
    }
}

}  // namespace

QString toString(BackendErrorKind kind) {
    switch (kind) {
        case BackendErrorKind::auth:
            return QStringLiteral("auth");
        case BackendErrorKind::database:
            return QStringLiteral("database");
        case BackendErrorKind::storage:
            return QStringLiteral("storage");
        case BackendErrorKind::function:
            return QStringLiteral("function");
        case BackendErrorKind::network:
            return QStringLiteral("network");
        case BackendErrorKind::timeout:
            return QStringLiteral("timeout");
        case BackendErrorKind::notConfigured:
            return QStringLiteral("notConfigured");
    }
    // Reached only by a value that is no enumerator, since each case above returns.
    return QStringLiteral("network");
}

QString BackendError::toString() const {
    // The `::` is needed because the member toString() hides the free function here. A storage
    // refusal with HTTP 400, statusCode 409 and code "Duplicate" starts "storage error 409
    // Duplicate: ".
    QStringList head{::toString(kind) + QStringLiteral(" error")};
    if (status() != 0) {
        head.append(QString::number(status()));
    }
    if (!code.isEmpty()) {
        head.append(code);
    }
    QString text = head.join(u' ') + QStringLiteral(": ") + message;
    if (!details.isEmpty()) {
        text += QStringLiteral(" (") + details + u')';
    }
    return text;
}

BackendError BackendError::fromHttp(BackendErrorKind serviceKind, const HttpError& error) {
    switch (error.kind) {
        case HttpErrorKind::httpStatus: {
            // The kind has to be set before readServiceBody(), which switches on it.
            BackendError refused{serviceKind, error.httpStatus, {}, {}, {}};
            readServiceBody(refused, error.body);
            if (refused.message.isEmpty()) {
                refused.message = error.message;
            }
            return refused;
        }
        case HttpErrorKind::timeout:
            return {BackendErrorKind::timeout, 0, {}, error.message, {}};
        case HttpErrorKind::notConfigured:
            return notConfigured();
        case HttpErrorKind::invalidAddress:
        case HttpErrorKind::refusedAddress:
        case HttpErrorKind::noConnection:
        case HttpErrorKind::cancelled:
        case HttpErrorKind::tooLarge:
        case HttpErrorKind::tooManyRedirects:
        case HttpErrorKind::network:
            break;
    }
    // Cancelled, refused and oversized exchanges end here too, all as network errors that differ
    // only in message and status.
    return {BackendErrorKind::network, error.httpStatus, {}, error.message, {}};
}

BackendError BackendError::notConfigured() {
    return {BackendErrorKind::notConfigured,
            0,
            {},
            QStringLiteral("No backend is configured: set its address and anonymous key"),
            {}};
}

BackendError BackendError::unreadableAnswer(BackendErrorKind serviceKind, int httpStatus) {
    return {serviceKind, httpStatus, {}, QStringLiteral("The backend's answer could not be read"), {}};
}
