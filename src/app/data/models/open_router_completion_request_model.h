#pragma once

#include "data/models/open_router_message_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

/// The body of one chat completion call. Values that are not given stay null.
struct OpenRouterCompletionRequestModel {
    QString model{};
    QList<OpenRouterMessageModel> messages{};
    QJsonValue models = QJsonValue::Null;
    QJsonValue provider = QJsonValue::Null;
    QJsonValue reasoning = QJsonValue::Null;
    QJsonValue usage = QJsonValue::Null;
    QJsonValue transforms = QJsonValue::Null;
    bool stream = false;
    int maxTokens = 1000;
    double temperature = 0.7;
    QJsonValue seed = QJsonValue::Null;
    std::optional<double> topP{};
    QJsonValue topK = QJsonValue::Null;
    std::optional<double> frequencyPenalty{};
    std::optional<double> presencePenalty{};
    QJsonValue repetitionPenalty = QJsonValue::Null;
    QJsonValue topLogprobs = QJsonValue::Null;
    QJsonValue minP = QJsonValue::Null;
    QJsonValue topA = QJsonValue::Null;
    QJsonValue user = QJsonValue::Null;
    QJsonValue tools = QJsonValue::Null;
    QJsonValue toolChoice = QJsonValue::Null;

    /// The wire form: all 22 keys in snake_case ("max_tokens", "top_p", "frequency_penalty", ...),
    /// nulls included; the client drops the null ones before sending.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterCompletionRequestModel&) const = default;
};
