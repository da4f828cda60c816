#pragma once

#include <QString>

/// Folders and files of the transcription stack, readable by their owner alone: folders 0700, files 0600.
/// Each throws std::runtime_error naming the path when it cannot do its work.
namespace PrivateFiles {

/// Makes `path` with its missing parents; the folder itself is made owner-only.
void makeFolder(const QString& path);
/// Makes the new, empty, owner-only file `path`; fails when it exists.
void createEmpty(const QString& path);
/// Copies `from` to the new file `to`, then makes `to` owner-only.
void copy(const QString& from, const QString& to);

}  // namespace PrivateFiles
