#pragma once

#include "data/models/open_router_response_image_url_model.h"

#include <QJsonObject>

/// An image produced by the model: {"image_url": {"url": ...}}.
struct OpenRouterImageModel {
    OpenRouterResponseImageUrlModel imageUrl{};

    /// Needs an "image_url" object (also read as "imageUrl"). Throws JsonReadError.
    static OpenRouterImageModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterImageModel&) const = default;
};
