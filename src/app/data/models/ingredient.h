#pragma once

#include "data/models/ingredient_type.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

/// One typed slot of a recipe and of a published recipe post.
struct Ingredient {
    QString id{};
    QString label{};
    IngredientType type = IngredientType::text;
    /// Null while unfilled; otherwise a text, a number, a QColor, image bytes (QByteArray) or the URL of
    /// an uploaded picture.
    QVariant value{};
    /// The hint shown while the slot is empty.
    std::optional<QString> placeholder{};

    /// The same slot holding `newValue`, or its old value when `newValue` is null.
    Ingredient copyWith(const QVariant& newValue) const;

    /// Needs "id" and "label" as texts; an unknown or missing "type" reads as text. A colour slot's
    /// integer value becomes a QColor from its ARGB bits. Throws JsonReadError.
    static Ingredient fromJson(const QJsonObject& json);
    /// "id", "label", "type", "value", "placeholder"; a colour as its 32-bit ARGB integer, bytes as a
    /// list of integers.
    QJsonObject toJson() const;

    bool operator==(const Ingredient&) const = default;
};
