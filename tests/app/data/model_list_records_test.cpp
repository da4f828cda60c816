/*
 * Checks how the gateway's model and provider lists are read, written and read again, and how
 * modality texts become enum values. A shared sample entry feeds the model tests, first alone and
 * then wrapped in a "data" list. Small hand-written objects cover missing keys, values of the
 * wrong kind and unusual modality names. A value of the wrong kind must end in JsonReadError,
 * while an unknown modality is left out without an error.
 */
#include "data/models/input_modality.h"
#include "data/models/open_router_models_response_model.h"
#include "data/models/open_router_provider_response_model.h"
#include "data/models/output_modality.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"

#include <gtest/gtest.h>

namespace {

using fixtures::parse;

// One entry of the gateway's model list, as it writes it.
const char* const kModelJson = R"({
    "id": "google/gemini-2.5-flash-image", "canonical_slug": "google/gemini-2.5-flash-image-preview",
    "hugging_face_id": "", "name": "Google: Gemini 2.5 Flash Image", "created": 1756218977,
    "description": "State of the art image generation", "context_length": 32768.9,
    "architecture": {"modality": "text+image->text+image", "input_modalities": ["image", "text"],
                     "output_modalities": ["image", "text"], "tokenizer": "Gemini", "instruct_type": null},
    "pricing": {"prompt": "0.0000003", "completion": "0.0000025", "request": "0", "image": "0.001238"},
    "top_provider": {"context_length": 32768, "max_completion_tokens": 8192, "is_moderated": false},
    "per_request_limits": null, "supported_parameters": ["max_tokens", "temperature", "top_p"]})";

TEST(OpenRouterModelModel, ReadsTheCatalogueEntryAndWritesAllKeys) {
    const OpenRouterModelModel model = OpenRouterModelModel::fromJson(parse(kModelJson));
    EXPECT_EQ(model.id, QStringLiteral("google/gemini-2.5-flash-image"));
    // The sample gives 32768.9, and the fraction is cut off, so the result is not 32769.
    EXPECT_EQ(model.contextLength, 32768);
    // Prices stay text, which keeps every digit as the gateway wrote it. A price given as a number
    // is rejected, as WrongKindsFailToRead shows.
    EXPECT_EQ(model.pricing->image, QStringLiteral("0.001238"));
    EXPECT_EQ(model.topProvider->maxCompletionTokens, 8192);
    EXPECT_EQ(model.topProvider->isModerated, false);
    EXPECT_FALSE(model.perRequestLimits);
    EXPECT_EQ(model.supportedParameters, (QStringList{"max_tokens", "temperature", "top_p"}));

    const QJsonObject written = model.toJson();
    EXPECT_EQ(written.size(), 12);
    // An unset value is written as null and not left out. isNull() would be false for a missing
    // key.
    EXPECT_TRUE(written.value(u"per_request_limits").isNull());
    // Nested records compare by value, so a copy read again is equal.
    EXPECT_EQ(OpenRouterModelModel::fromJson(fixtures::reparsed(written)), model);
}

// The sample lists "image" before "text", yet both results start with text, so the order comes
// from the enum and not from the JSON.
TEST(OpenRouterModelModel, ModalitiesFollowDeclarationOrder) {
    const OpenRouterModelModel model = OpenRouterModelModel::fromJson(parse(kModelJson));
    EXPECT_EQ(model.supportedModalities(), (QList{InputModality::text, InputModality::image}));
    EXPECT_EQ(model.supportedOutputModalities(), (QList{OutputModality::text, OutputModality::image}));

    const OpenRouterModelModel odd = OpenRouterModelModel::fromJson(parse(R"({"architecture": {
        "input_modalities": ["documents", "tool", "file", "document", " Audio "], "output_modalities": ["file"]}})"));
    // "tool" is unknown and dropped, " Audio " is read despite its blanks and capital, and
    // "documents" counts as document. Since "document" is listed as well, that value appears
    // twice: duplicates are kept.
    EXPECT_EQ(odd.supportedModalities(), (QList{InputModality::file, InputModality::audio,
                                                InputModality::document, InputModality::document}));
    // "file" is a modality for input only, so as an output it is dropped and the list ends up
    // empty.
    EXPECT_TRUE(odd.supportedOutputModalities().isEmpty());

    // Without an "architecture" object both lists are empty and nothing throws.
    const OpenRouterModelModel bare = OpenRouterModelModel::fromJson(parse(R"({"id": "x"})"));
    EXPECT_TRUE(bare.supportedModalities().isEmpty());
    EXPECT_TRUE(bare.supportedOutputModalities().isEmpty());
}

TEST(OpenRouterModelModel, WrongKindsFailToRead) {
    for (const char* json : {R"({"pricing": {"prompt": 0.1}})", R"({"top_provider": {"is_moderated": "no"}})",
                             R"({"supported_parameters": [1]})", R"({"architecture": []})",
                             R"({"per_request_limits": "none"})"}) {
        // Each text has one value of the wrong kind, at the top level or one level down. Printing
        // the text on failure tells which one was accepted.
        EXPECT_THROW(OpenRouterModelModel::fromJson(parse(json)), JsonReadError) << json;
    }
}

TEST(OpenRouterModelsResponseModel, NeedsTheDataList) {
    // Joins the sample into a list at run time. The pointer from c_str() is valid only until the
    // end of this statement, so parse() has to be called within it.
    const auto response = OpenRouterModelsResponseModel::fromJson(
        parse((std::string(R"({"data": [)") + kModelJson + "]}").c_str()));
    ASSERT_EQ(response.data.size(), 1);
    EXPECT_EQ(OpenRouterModelsResponseModel::fromJson(response.toJson()), response);
    // The list is required and must hold objects: a missing key, an object in its place and a list
    // of text all fail.
    EXPECT_THROW(OpenRouterModelsResponseModel::fromJson(parse("{}")), JsonReadError);
    EXPECT_THROW(OpenRouterModelsResponseModel::fromJson(parse(R"({"data": {}})")), JsonReadError);
    EXPECT_THROW(OpenRouterModelsResponseModel::fromJson(parse(R"({"data": ["x"]})")), JsonReadError);
}

TEST(OpenRouterProviderResponseModel, ReadsProvidersUnderData) {
    const auto response = OpenRouterProviderResponseModel::fromJson(parse(R"({"data": [{
        "name": "OpenAI", "slug": "openai", "may_log_prompts": false, "may_train_on_data": false,
        "moderated_by_openrouter": true, "privacy_policy_url": "https://openai.example/privacy",
        "terms_of_service_url": null, "status_page_url": "https://status.openai.example"}]})"));
    // The JSON key is "data" although the field is called providers.
    ASSERT_TRUE(response.providers);
    const OpenRouterProvider& provider = response.providers->first();
    EXPECT_EQ(provider.slug, QStringLiteral("openai"));
    EXPECT_EQ(provider.moderatedByOpenRouter, true);
    EXPECT_FALSE(provider.termsOfServiceUrl);
    EXPECT_EQ(OpenRouterProviderResponseModel::fromJson(response.toJson()), response);

    // Unlike the model list above, a provider answer without "data" can be read and simply has no
    // providers.
    EXPECT_FALSE(OpenRouterProviderResponseModel::fromJson(parse("{}")).providers);
    // The text "yes" is not taken as true.
    EXPECT_THROW(
        OpenRouterProviderResponseModel::fromJson(parse(R"({"data": [{"may_log_prompts": "yes"}]})")),
        JsonReadError);
}

// One text is read as both an input and an output modality, and the two expected results may
// differ. An empty optional means that the text is not recognised.
struct ModalityCase {
    const char* name;
    const char* text;
    std::optional<InputModality> input;
    std::optional<OutputModality> output;
};

class ModalityParsing : public ::testing::TestWithParam<ModalityCase> {};

TEST_P(ModalityParsing, ReadsTheGatewayText) {
    EXPECT_EQ(inputModalityFromString(QString::fromUtf8(GetParam().text)), GetParam().input);
    EXPECT_EQ(outputModalityFromString(QString::fromUtf8(GetParam().text)), GetParam().output);
}

// Case and surrounding blanks do not matter, and the plural "Documents" is accepted. Empty, blank
// and unknown texts give no value, and "file" gives one only as an input.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModalityParsing,
    ::testing::Values(
        ModalityCase{"capitals_with_blanks", "  IMAGE ", InputModality::image, OutputModality::image},
        ModalityCase{"plural_documents", "Documents", InputModality::document, OutputModality::document},
        ModalityCase{"file_is_input_only", "file", InputModality::file, std::nullopt},
        ModalityCase{"code", "code", InputModality::code, OutputModality::code},
        ModalityCase{"empty", "", std::nullopt, std::nullopt},
        ModalityCase{"blank", "   ", std::nullopt, std::nullopt},
        ModalityCase{"unknown", "tool", std::nullopt, std::nullopt}),
    fixtures::rowName<::testing::TestParamInfo<ModalityCase>>);

// label() and description() give text for people, while toString() gives the lower-case form that
// the gateway uses.
TEST(Modality, LabelsAndDescriptions) {
    EXPECT_EQ(label(InputModality::document), QStringLiteral("Document"));
    EXPECT_EQ(description(InputModality::document), QStringLiteral("Process documents and PDFs"));
    EXPECT_EQ(description(OutputModality::code), QStringLiteral("Writes code and programming solutions"));
    EXPECT_EQ(toString(OutputModality::video), QStringLiteral("video"));
}

}  // namespace
