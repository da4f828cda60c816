#pragma once

#include <QString>

#include <optional>

/// Readable two-word nicknames ("Blue Fox") for authors without a usable display name.
class RandomNicknameGenerator {
public:
    /// A colour word, one blank and an animal word; the same for a seed in every call and every run, at
    /// random without one.
    static QString generate(std::optional<QString> seed = std::nullopt);
};
