#pragma once

#include "data/models/input_modality.h"
#include "data/models/open_router_model_architecture_model.h"
#include "data/models/open_router_model_pricing_model.h"
#include "data/models/open_router_model_top_provider_model.h"
#include "data/models/output_modality.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// One model of the gateway's catalogue.
struct OpenRouterModelModel {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<qint64> created{};
    std::optional<QString> description{};
    std::optional<OpenRouterModelArchitectureModel> architecture{};
    std::optional<OpenRouterModelTopProviderModel> topProvider{};
    std::optional<OpenRouterModelPricingModel> pricing{};
    std::optional<QString> canonicalSlug{};
    std::optional<qint64> contextLength{};
    std::optional<QString> huggingFaceId{};
    std::optional<QJsonObject> perRequestLimits{};
    std::optional<QStringList> supportedParameters{};

    /// Reads the catalogue's snake_case keys. Throws JsonReadError for a value of the wrong kind.
    static OpenRouterModelModel fromJson(const QJsonObject& json);
    /// All twelve keys, absent values as null.
    QJsonObject toJson() const;

    /// The input kinds the model accepts, in declaration order; texts that name no kind are dropped
    /// and repeated kinds stay.
    QList<InputModality> supportedModalities() const;
    /// The output kinds the model produces, by the same rule.
    QList<OutputModality> supportedOutputModalities() const;

    bool operator==(const OpenRouterModelModel&) const = default;
};
