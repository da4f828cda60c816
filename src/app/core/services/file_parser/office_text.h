#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

/// The text of zip-based office files, read from their XML parts: Word paragraphs, spreadsheet sheets
/// in workbook order as Markdown tables under their names (kMaxTableRows rows each), presentation
/// text slide by slide; the OpenDocument formats from their content.xml.
namespace OfficeText {

enum class Kind { docx, xlsx, pptx, odt, ods, odp };

/// The kind of an extension such as ".xlsx"; nothing for one without real text extraction.
std::optional<Kind> kindForExtension(QStringView extension);

/// The document's text; throws FileParseError when the file is damaged, lacks its main part or passes
/// a cap.
QString extract(const QByteArray& bytes, Kind kind);

}  // namespace OfficeText
