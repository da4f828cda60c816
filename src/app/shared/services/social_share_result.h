#pragma once

#include <QString>

#include <optional>

/// How one outward action of the community went.
struct SocialShareResult {
    bool success = false;
    /// "Discord" for the invite link, "Social Media" for the share dialog.
    QString platform{};
    /// Why it did not go through.
    std::optional<QString> error{};

    /// "SocialShareResult(success: true, platform: Discord, error: null)".
    QString toString() const;

    bool operator==(const SocialShareResult&) const = default;
};
