#pragma once

#include "core/helpers/uuid_generator.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QString>

#include <optional>

/// A piece of a chat answer saved for the full-screen editor.
struct BuildingBlock {
    /// A UUID for blocks made now; blocks saved by earlier versions carry their creation millisecond.
    QString id;
    QString content;
    Timestamp createdAt;
    std::optional<QString> title;
    std::optional<QString> sourceMessageId;

    bool operator==(const BuildingBlock&) const = default;

    /// A new block made now, titled with its first line shortened to 50 characters.
    static BuildingBlock create(const QString& content,
                                const std::optional<QString>& sourceMessageId = std::nullopt,
                                const Clock& clock = Clock::system(),
                                const UuidGenerator& uuids = UuidGenerator());
};
