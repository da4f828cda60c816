#pragma once

#include <QString>

#include <optional>

/// Texts of the model rows, given the unit and "tokens" texts in the reader's language.
namespace ModelListFormats {

/// A per-token price as a price per million tokens: "$0.1500/M Input". Two decimals from $100, three from
/// $1, four below; an absent price is "$0.00/M …", a text that is no number is shown as it came, and a
/// negative price (the gateway's mark for variable pricing) is "variable".
QString price(const std::optional<QString>& perTokenPrice, const QString& unit);

/// A context window as "512 tokens", "33k tokens", "2M tokens" or "1.5B tokens", rounding halves away from
/// zero.
QString contextLength(qint64 tokens, const QString& tokensText);

}  // namespace ModelListFormats
