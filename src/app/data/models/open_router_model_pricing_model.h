#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// Prices of a catalogue model, as texts the way the gateway writes them.
struct OpenRouterModelPricingModel {
    std::optional<QString> prompt{};
    std::optional<QString> completion{};
    std::optional<QString> request{};
    std::optional<QString> image{};

    /// Reads "prompt", "completion", "request", "image" as texts. Throws JsonReadError.
    static OpenRouterModelPricingModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterModelPricingModel&) const = default;
};
