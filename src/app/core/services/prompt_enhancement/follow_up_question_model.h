#pragma once

#include <QString>

/// A question to ask the user about a prompt.
struct FollowUpQuestionModel {
    QString question{};

    bool operator==(const FollowUpQuestionModel&) const = default;
};
