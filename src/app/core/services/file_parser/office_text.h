#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

class ParseGuard;
class PromptText;

/// The text of zip-based office files as a reader sees it, read from their XML parts. Word and
/// OpenDocument texts give their body (list labels, tables as Markdown tables, text boxes as paragraphs
/// of their own), then their headers, footers, notes and comments in sections of their own; sheets come
/// in workbook order as Markdown tables under their names, values as their cells show them, as far as
/// the text budget goes; presentations slide by slide, each with its tables, charts, diagrams, comments
/// and notes. A part that the document names many times (a sheet or slide listed again) is read once
/// and written at each listing.
namespace OfficeText {

enum class Kind { docx, xlsx, pptx, odt, ods, odp };

/// The kind of an extension such as ".xlsx"; nothing for one without real text extraction.
std::optional<Kind> kindForExtension(QStringView extension);

/// Writes the document's text into `out`; throws FileParseError when the file is damaged, lacks its
/// main part or passes a cap.
void write(const QByteArray& bytes, Kind kind, PromptText& out, ParseGuard& guard);

}  // namespace OfficeText
