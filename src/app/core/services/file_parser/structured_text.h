#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Re-writes structured text files for the prompt. Each gives nothing when the text does not parse,
/// and throws FileParseError when it passes one of the parser's caps (entities, nesting, node count).
namespace StructuredText {

/// The XML document in `bytes`, re-written with two-space indentation.
std::optional<QString> prettyXml(const QByteArray& bytes);
/// The JSON document, re-written with two-space indentation, keys in their order.
std::optional<QString> prettyJson(const QString& text);
/// The YAML document's first document written as JSON with two-space indentation.
std::optional<QString> yamlAsJson(const QString& text);

}  // namespace StructuredText
