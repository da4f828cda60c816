#pragma once

#include "data/models/open_router_image_url_model.h"

#include <QJsonObject>
#include <QString>

/// An image part of a gateway message: {"type": "image_url", "image_url": {"url", "detail"}}.
struct OpenRouterImageContentModel {
    QString type = QStringLiteral("image_url");
    OpenRouterImageUrlModel imageUrl{};

    /// "type" absent or null gives "image_url"; "image_url" must be an object. Throws JsonReadError.
    static OpenRouterImageContentModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterImageContentModel&) const = default;
};
