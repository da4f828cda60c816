#pragma once

#include <QString>

class QWidget;

namespace TestScreenshots {

/// Writes `widget` as <QUILLOX_SCREENSHOT_DIR>/<name>.png, with `name` reduced to letters, digits, '-' and
/// '_'; returns the file's path, or an empty string when the variable is unset or the file cannot be written.
QString save(QWidget* widget, const QString& name);

}  // namespace TestScreenshots
