#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// A role prompt of the catalogue in the backend's `prompts` table.
struct PromptModel {
    qint64 id = 0;
    QString act;
    QString prompt;
    bool forDevs = false;
    std::optional<Timestamp> createdAt;

    bool operator==(const PromptModel&) const = default;

    /// Needs `id`, `act` and `prompt`; reads `for_devs` and `created_at` of a table row, or their camelCase
    /// forms. Throws JsonReadError.
    static PromptModel fromJson(const QJsonObject& json);
    /// `id`, `act`, `prompt`, `forDevs`, `createdAt` (ISO-8601 UTC text or null).
    QJsonObject toJson() const;
};
