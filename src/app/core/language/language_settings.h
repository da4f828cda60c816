#pragma once

namespace LanguageSettings {
/// The chosen interface language as a language tag ("pt-PT"); older versions stored the language
/// code alone ("pt").
constexpr char kSelectedLanguageCode[] = "selected_language_code";
}  // namespace LanguageSettings
