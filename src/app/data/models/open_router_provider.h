/*
 * Holds what the gateway tells about one provider: its names, its data-handling flags and its
 * policy links.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One provider behind the gateway.
struct OpenRouterProvider {
    std::optional<QString> name{};
    std::optional<QString> slug{};
    // An absent flag means that no answer was given, which is not the same as false; this holds
    // for the next two flags as well.
    std::optional<bool> mayLogPrompts{};
    std::optional<bool> mayTrainOnData{};
    std::optional<bool> moderatedByOpenRouter{};
    std::optional<QString> privacyPolicyUrl{};
    std::optional<QString> termsOfServiceUrl{};
    std::optional<QString> statusPageUrl{};

    /// Reads the snake_case keys ("may_log_prompts", "privacy_policy_url", ...). Throws JsonReadError.
    static OpenRouterProvider fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterProvider&) const = default;
};
