#include "data/models/ai_model_parameters.h"

AIModelParameters AIModelParameters::copyWith(std::optional<double> newTemperature,
                                              std::optional<double> newTopP,
                                              std::optional<double> newFrequencyPenalty,
                                              std::optional<double> newPresencePenalty) const {
    return AIModelParameters{
        .temperature = newTemperature.value_or(temperature),
        .topP = newTopP.value_or(topP),
        .frequencyPenalty = newFrequencyPenalty.value_or(frequencyPenalty),
        .presencePenalty = newPresencePenalty.value_or(presencePenalty),
    };
}

QJsonObject AIModelParameters::toJson() const {
    QJsonObject json;
    json.insert(u"temperature", temperature);
    json.insert(u"top_p", topP);
    json.insert(u"frequency_penalty", frequencyPenalty);
    json.insert(u"presence_penalty", presencePenalty);
    json.insert(u"max_tokens", maxTokens);
    json.insert(u"web_search_results", webSearchResults);
    return json;
}
