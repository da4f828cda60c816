/*
 * Writes widgets and images as PNG files into the folder named by an environment variable,
 * creating it when needed. Without the variable both functions return before drawing or writing
 * anything.
 */
#include "support/screenshot.h"

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QWidget>
#include <QtDebug>

namespace {

QString safeFileName(const QString& name) {
    QString safe = name;
    for (QChar& c : safe) {
        // isLetterOrNumber() also accepts letters such as é, so the limit of 128 keeps names
        // ASCII: "a/b é" becomes "a_b__".
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') {
            c = u'_';
        }
    }
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

}  // namespace

namespace TestScreenshots {

QString saveImage(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("QUILLOX_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return {};
    }
    const QString path = QDir(folder).filePath(safeFileName(name) + QStringLiteral(".png"));
    if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
        qWarning() << "cannot write screenshot" << path;
        return {};
    }
    return path;
}

QString save(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QUILLOX_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return {};
    }
    // A widget that was never shown may lack its style and have a pending layout; both are settled
    // before the grab.
    widget->ensurePolished();
    if (QLayout* layout = widget->layout()) {
        layout->activate();
    }
    const QString path = QDir(folder).filePath(safeFileName(name) + QStringLiteral(".png"));
    if (!QDir().mkpath(folder) || !widget->grab().save(path, "PNG")) {
        qWarning() << "cannot write screenshot" << path;
        return {};
    }
    return path;
}

}  // namespace TestScreenshots
