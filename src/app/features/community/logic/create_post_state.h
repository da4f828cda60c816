#pragma once

#include <QString>

#include <optional>

enum class CreatePostStatus { initial, submitting, success, failure };

/// The composer's state; the post's text lives in the page's field, not here.
struct CreatePostState {
    CreatePostStatus status = CreatePostStatus::initial;
    /// Whether Post may be pressed: some text (blanks count) or a picture.
    bool isValid = false;
    /// Text of the last failed submission.
    std::optional<QString> errorMessage{};
    /// Address of the post's picture.
    std::optional<QString> imagePath{};
    /// "world" or "buddies".
    QString privacyLevel = QStringLiteral("world");

    bool operator==(const CreatePostState&) const = default;
};
