/*
 * Writes the user as a JSON object with all eight keys present. An empty email stays an empty
 * text, whereas an absent name, photo or bio becomes null.
 */
#include "data/models/local/app_user.h"

#include "core/json/json_fields.h"

QJsonObject AppUser::toJson() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), JsonFields::orNull(displayName)},
        {QStringLiteral("photoUrl"), JsonFields::orNull(photoUrl)},
        {QStringLiteral("bio"), JsonFields::orNull(bio)},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("lastSignInAt"), lastSignInAt.toIso8601()},
    };
}
