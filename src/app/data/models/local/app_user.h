#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// The signed-in user as the App knows it.
struct AppUser {
    QString id;
    /// Empty when the user has none.
    QString email;
    std::optional<QString> displayName;
    std::optional<QString> photoUrl;
    std::optional<QString> bio;
    /// "google", or "unknown" when the backend names none.
    QString provider;
    Timestamp createdAt;
    Timestamp lastSignInAt;

    bool operator==(const AppUser&) const = default;

    /// `id`, `email`, `displayName`, `photoUrl`, `bio`, `provider`, `createdAt`, `lastSignInAt`; the dates as
    /// ISO-8601 text, absent values as null.
    QJsonObject toJson() const;
};
