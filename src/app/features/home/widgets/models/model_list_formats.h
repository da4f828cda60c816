#pragma once

#include <QString>

#include <optional>

class QDate;

/// Texts of the model rows, given the unit and "tokens" texts in the reader's language.
namespace ModelListFormats {

/// A per-token price as a price per million tokens: "$0.1500/M Input". Two decimals from $100, three from
/// $1, four below; an absent price is "$0.00/M …", a text that is no number is shown as it came, and a
/// negative price (the gateway's mark for variable pricing) is "variable".
QString price(const std::optional<QString>& perTokenPrice, const QString& unit);

/// A context window as "512 tokens", "33k tokens", "2M tokens" or "1.5B tokens", rounding halves away from
/// zero.
QString contextLength(qint64 tokens, const QString& tokensText);

/// The detail card's token text, in fixed English: "512 tokens", "131k tokens", "2M tokens", "1.5B tokens".
QString cardTokens(qint64 tokens);

/// The detail card's price text: as price(), but empty for an absent price.
QString cardPrice(const std::optional<QString>& perTokenPrice, const QString& unit);

/// The side-by-side selector's context text: "512 tokens", "2k tokens", "2M tokens", rounding halves up.
QString selectorContextLength(qint64 tokens);

/// The local date of a catalogue `created` value: seconds since the epoch up to 2,000,000,000,
/// milliseconds above. Invalid when the value is beyond the dates the clock can represent.
QDate createdDate(qint64 created);
/// `date` as year-MM-dd with the year unpadded.
QString createdText(const QDate& date);

/// How the card shows one of the architecture's raw output texts.
struct RawModalityChip {
    enum class Tint { primary, secondary, tertiary, error, neutral };
    QString label;
    QString description;
    Tint tint = Tint::neutral;
};
/// "text" → Text, "image" → Images, …; an unknown text like "speech_to_text" → "Speech To Text".
RawModalityChip rawModalityChip(const QString& raw);

}  // namespace ModelListFormats
