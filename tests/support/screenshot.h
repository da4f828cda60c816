#pragma once

#include <QString>

class QImage;
class QWidget;

namespace TestScreenshots {

/// Writes `widget` as <QUILLOX_SCREENSHOT_DIR>/<name>.png, with `name` reduced to letters, digits, '-' and
/// '_'; returns the file's path, or an empty string when the variable is unset or the file cannot be written.
QString save(QWidget* widget, const QString& name);
/// Writes `image` the same way, for what only the X server shows as it is (masks, other windows).
QString saveImage(const QImage& image, const QString& name);

}  // namespace TestScreenshots
