#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// What a model accepts. The declaration order is relied on: a model's kinds are sorted by it.
enum class InputModality { text, image, file, audio, video, code, document };

/// The value name, for example "image".
QString toString(InputModality value);
/// Reads a gateway modality text: trimmed and lower-cased, a value name or "documents" (document);
/// nothing for an empty or unknown text.
std::optional<InputModality> inputModalityFromString(QStringView text);
/// The fixed English label of the filter chips and badges, for example "Image".
QString label(InputModality value);
/// The tooltip text, for example "Upload and analyze images".
QString description(InputModality value);
