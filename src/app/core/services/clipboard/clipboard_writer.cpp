/*
 * Writes to Qt's application clipboard; a missing clipboard and a text that reads back differently
 * end in the same code, which putOnClipboard turns into the toast "Clipboard is currently
 * unavailable".
 */
#include "core/services/clipboard/clipboard_writer.h"

#include "engine/platform_exception.h"

#include <QClipboard>
#include <QGuiApplication>

void QtClipboardWriter::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        throw PlatformException(QStringLiteral("clipboard_unavailable"), QStringLiteral("no clipboard"));
    }
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->text(QClipboard::Clipboard) != text) {
        throw PlatformException(QStringLiteral("clipboard_unavailable"),
                                QStringLiteral("the clipboard does not hold the copied text"));
    }
}
