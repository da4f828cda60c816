/*
 * Builds a failed response whose status stays 0, as no answer arrived.
 */
#include "platform/http/http_response.h"

HttpResponse HttpResponse::failure(HttpErrorKind kind, const QString& message) {
    HttpResponse response;
    response.error = HttpError{kind, 0, message, {}};
    return response;
}
