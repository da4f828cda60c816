#pragma once

#include "data/models/open_router_model_model.h"

#include <QJsonObject>
#include <QList>

/// The answer of the model-list call: {"data": [...]}.
struct OpenRouterModelsResponseModel {
    QList<OpenRouterModelModel> data{};

    /// Needs "data" as a list of model objects. Throws JsonReadError.
    static OpenRouterModelsResponseModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterModelsResponseModel&) const = default;
};
