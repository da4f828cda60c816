#pragma once

#include "data/models/open_router_provider.h"

#include <QJsonObject>
#include <QList>

#include <optional>

/// The answer of the provider-list call: the providers under "data".
struct OpenRouterProviderResponseModel {
    std::optional<QList<OpenRouterProvider>> providers{};

    /// "data" absent or null leaves `providers` absent. Throws JsonReadError.
    static OpenRouterProviderResponseModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterProviderResponseModel&) const = default;
};
