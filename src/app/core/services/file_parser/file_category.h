#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// The four treatments of the document parser.
enum class FileCategory { text, structured, archive, binary };

/// "FileCategory.text", "FileCategory.structured", ...
QString toString(FileCategory category);
/// The category whose text form or bare name is `text`; nothing for any other text.
std::optional<FileCategory> fileCategoryFromString(QStringView text);
