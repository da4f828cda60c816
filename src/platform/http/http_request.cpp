/*
 * Builds ready-made GET and JSON POST requests; fields not set here keep HttpRequest's defaults,
 * so both bypass the response cache unless the caller changes the policy.
 */
#include "platform/http/http_request.h"

#include <QJsonDocument>

HttpRequest HttpRequest::get(const QString& target) {
    HttpRequest request;
    request.target = target;
    return request;
}

HttpRequest HttpRequest::postJson(const QString& target, const QJsonObject& body) {
    HttpRequest request;
    request.method = "POST";
    request.target = target;
    request.headers.set("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}
