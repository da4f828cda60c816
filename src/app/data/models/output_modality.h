#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// What a model produces. The declaration order is relied on: a model's kinds are sorted by it.
enum class OutputModality { text, image, audio, video, code, document };

/// The value name, for example "image".
QString toString(OutputModality value);
/// Reads a gateway modality text: trimmed and lower-cased, a value name or "documents" (document);
/// nothing for an empty or unknown text ("file" is an input kind only).
std::optional<OutputModality> outputModalityFromString(QStringView text);
/// The fixed English label of the filter chips and badges, for example "Image".
QString label(OutputModality value);
/// The tooltip text, for example "Creates and generates images".
QString description(OutputModality value);
