#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

class ParseGuard;
class PromptText;

/// The text of zip-based office files, read from their XML parts: Word paragraphs, spreadsheet sheets
/// in workbook order as Markdown tables under their names (kMaxTableRows rows each), presentation
/// text slide by slide; the OpenDocument formats from their content.xml. A part that the document
/// names many times (a sheet or slide listed again) is read once and written at each listing.
namespace OfficeText {

enum class Kind { docx, xlsx, pptx, odt, ods, odp };

/// The kind of an extension such as ".xlsx"; nothing for one without real text extraction.
std::optional<Kind> kindForExtension(QStringView extension);

/// Writes the document's text into `out`; throws FileParseError when the file is damaged, lacks its
/// main part or passes a cap.
void write(const QByteArray& bytes, Kind kind, PromptText& out, ParseGuard& guard);

}  // namespace OfficeText
