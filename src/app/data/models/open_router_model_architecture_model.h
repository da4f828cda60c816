#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// What a catalogue model reads and writes, as the gateway names it.
struct OpenRouterModelArchitectureModel {
    std::optional<QStringList> inputModalities{};
    std::optional<QStringList> outputModalities{};
    std::optional<QString> tokenizer{};

    /// Reads "input_modalities", "output_modalities", "tokenizer". Throws JsonReadError.
    static OpenRouterModelArchitectureModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterModelArchitectureModel&) const = default;
};
