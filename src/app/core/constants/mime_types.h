#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// The one table from file name extensions to MIME types that attachments and documents use, fixed in
/// the program so every machine answers alike (the system's MIME database varies between desktops).
namespace MimeTypes {

/// The MIME type of the file at `path` (a path or a bare file name) by its extension, compared without
/// regard to case; nothing when the name has no extension or the table does not know it.
std::optional<QString> forPath(QStringView path);

}  // namespace MimeTypes
