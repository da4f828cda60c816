#pragma once

#include <QByteArray>

class ParseGuard;
class PromptText;

/// Re-writes structured text files for the prompt into `out`. Each gives false, having written
/// nothing, when the text does not parse, and throws FileParseError when it passes one of the parser's
/// caps (entities, nesting, node count).
namespace StructuredText {

/// The XML document in `bytes`, re-written with two-space indentation.
bool writePrettyXml(const QByteArray& bytes, PromptText& out, ParseGuard& guard);
/// The JSON document in `bytes` (UTF-8, its malformed bytes read as U+FFFD), re-written with two-space
/// indentation, keys in their order.
bool writePrettyJson(const QByteArray& bytes, PromptText& out, ParseGuard& guard);
/// The first document of the YAML in `bytes` (UTF-8, its malformed bytes read as U+FFFD), after "YAML
/// converted to JSON:\n", as JSON with two-space indentation.
bool writeYamlAsJson(const QByteArray& bytes, PromptText& out, ParseGuard& guard);

}  // namespace StructuredText
