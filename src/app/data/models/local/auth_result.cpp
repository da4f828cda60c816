/*
 * Builds the two outcomes of an authentication operation and writes them as JSON. The factories
 * keep the fields consistent: a success has no error or type, a failure no user.
 */
#include "data/models/local/auth_result.h"

#include "core/json/json_fields.h"

AuthResult AuthResult::succeeded(std::optional<AppUser> user) {
    return {true, std::move(user), std::nullopt, std::nullopt};
}

AuthResult AuthResult::failure(QString message, AuthErrorType type) {
    return {false, std::nullopt, std::move(message), type};
}

QJsonObject AuthResult::toJson() const {
    // The type's name is looked up only when a type is present.
    return {
        {QStringLiteral("success"), success},
        {QStringLiteral("user"), JsonFields::orNull(user)},
        {QStringLiteral("error"), JsonFields::orNull(error)},
        {QStringLiteral("errorType"),
         errorType ? QJsonValue(authErrorTypeNames().nameOf(*errorType)) : QJsonValue(QJsonValue::Null)},
    };
}
