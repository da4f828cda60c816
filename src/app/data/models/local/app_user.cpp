#include "data/models/local/app_user.h"

namespace {

QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject AppUser::toJson() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), optionalText(displayName)},
        {QStringLiteral("photoUrl"), optionalText(photoUrl)},
        {QStringLiteral("bio"), optionalText(bio)},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("lastSignInAt"), lastSignInAt.toIso8601()},
    };
}
