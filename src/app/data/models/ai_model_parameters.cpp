/*
 * Makes changed copies of the generation parameters and writes them as JSON; neither changes the
 * object it is called on.
 */
#include "data/models/ai_model_parameters.h"

// For `topK` and `seed`, value_or strips only the outer optional. With `topK` at 40, an unset
// change keeps 40, a change holding an empty optional gives no value, and one holding 20 gives 20.
AIModelParameters AIModelParameters::copyWith(const Changes& changes) const {
    return AIModelParameters{
        .temperature = changes.temperature.value_or(temperature),
        .topP = changes.topP.value_or(topP),
        .frequencyPenalty = changes.frequencyPenalty.value_or(frequencyPenalty),
        .presencePenalty = changes.presencePenalty.value_or(presencePenalty),
        .maxTokens = changes.maxTokens.value_or(maxTokens),
        .topK = changes.topK.value_or(topK),
        .seed = changes.seed.value_or(seed),
        .webSearchResults = changes.webSearchResults.value_or(webSearchResults),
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
