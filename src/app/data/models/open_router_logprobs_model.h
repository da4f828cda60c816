#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

/// Log-probabilities of a choice.
struct OpenRouterLogprobsModel {
    std::optional<QList<double>> tokenLogprobs{};
    std::optional<QStringList> tokens{};
    std::optional<QList<QMap<QString, double>>> topLogprobs{};
    std::optional<QList<qint64>> textOffset{};

    /// Reads "token_logprobs", "tokens", "top_logprobs", "text_offset" (camelCase keys as well).
    /// Throws JsonReadError for a list of the wrong kind.
    static OpenRouterLogprobsModel fromJson(const QJsonObject& json);
    /// The camelCase form, absent lists as null.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterLogprobsModel&) const = default;
};
