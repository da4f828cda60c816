#pragma once

#include <QString>

#include <optional>

/// Folders that only this user may enter, for what the host keeps while it runs (its single-instance
/// socket, dictation's screenshots).
namespace PrivateFolder {

/// Makes `path` when it is missing (0700), its parent being there, and checks it: a folder, not a link,
/// of this user, that no one else may enter. The reason when it is not such a folder.
std::optional<QString> make(const QString& path);

/// $XDG_RUNTIME_DIR when it is such a folder, else <temporary folder>/quillox-<uid>, made when missing;
/// the empty text when neither is.
QString runtimeFolder();

}  // namespace PrivateFolder
