#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// The outcome of a display decision. `loading` is what a view shows while it waits for one; the
/// display service never answers it.
enum class AttachmentDisplayState { available, unavailable, loading, error };

/// How a stored attachment can be shown: from `displayUrl` (a local path or a cloud URL) when
/// available, else the reason it cannot.
struct AttachmentDisplayData {
    AttachmentModel attachment{};
    std::optional<QString> displayUrl{};
    AttachmentDisplayState state = AttachmentDisplayState::unavailable;
    std::optional<QString> reason{};

    static AttachmentDisplayData available(AttachmentModel attachment, QString displayUrl) {
        return {std::move(attachment), std::move(displayUrl), AttachmentDisplayState::available,
                std::nullopt};
    }
    static AttachmentDisplayData unavailable(AttachmentModel attachment, QString reason) {
        return {std::move(attachment), std::nullopt, AttachmentDisplayState::unavailable, std::move(reason)};
    }
    static AttachmentDisplayData error(AttachmentModel attachment, QString reason) {
        return {std::move(attachment), std::nullopt, AttachmentDisplayState::error, std::move(reason)};
    }

    bool operator==(const AttachmentDisplayData&) const = default;
};

/// Counts over the attachments of a chat, for the history list.
struct AttachmentDisplaySummary {
    int totalCount = 0;
    /// Those not marked available.
    int unavailableCount = 0;
    /// At least one image is marked available.
    bool hasAvailableImages = false;

    bool operator==(const AttachmentDisplaySummary&) const = default;
};
