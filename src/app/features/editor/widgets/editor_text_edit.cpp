/*
 * Adapts a rich text view to the editor by adjusting events around the base class's own handling.
 * Pasted images become resources of the document, wide windows get growing side margins, and the
 * selection of a triple click is trimmed. The signals go out after the base class has handled the
 * press, key or move, so listeners read the caret as it is afterwards.
 */
#include "features/editor/widgets/editor_text_edit.h"

#include "shared/widgets/unloading_text_document.h"

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

EditorTextEdit::EditorTextEdit(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("editorDocument"));
    setAccessibleName(QStringLiteral("Editor"));
    // Pictures come only from what is pasted or inserted, whatever pasted rich text names.
    setDocument(new UnloadingTextDocument(this));
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only while a button is held, and pointerMoved would
    // stay silent on a plain hover.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

bool EditorTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void EditorTextEdit::insertFromMimeData(const QMimeData* source) {
    // When the clipboard offers HTML beside an image, the HTML wins and goes to the base class. An
    // image that can't be read as a QImage ends up there too.
    if (source->hasImage() && !source->hasHtml()) {
        const QImage picture = qvariant_cast<QImage>(source->imageData());
        if (!picture.isNull()) {
            // The counter gives each picture its own name; a repeated name would replace the
            // earlier picture's resource.
            const QUrl name(QStringLiteral("pasted-picture-%1").arg(++m_pastedPictures));
            document()->addResource(QTextDocument::ImageResource, name, picture);
            QTextImageFormat format;
            format.setName(name.toString());
            format.setWidth(picture.width());
            format.setHeight(picture.height());
            textCursor().insertImage(format);
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

void EditorTextEdit::resizeEvent(QResizeEvent* event) {
    // A view 1000 wide gets margins of 100 and one 700 wide the minimum of 10. The width is that
    // of the whole view, so changing the margins doesn't feed back into it.
    const int side = std::max(kSideMargin, (width() - kMaxContentWidth) / 2);
    setViewportMargins(side, 0, side, 0);
    QTextEdit::resizeEvent(event);
}

void EditorTextEdit::mousePressEvent(QMouseEvent* event) {
    // The third press of a triple click arrives as an ordinary press after a double click. The
    // flag has no time limit, which is why the shape of the selection is tested as well.
    const bool tripleClick = m_afterDoubleClick;
    m_afterDoubleClick = false;
    QTextEdit::mousePressEvent(event);
    QTextCursor cursor = textCursor();
    // The text view's triple click takes the paragraph with the break after it, so a tool's result that
    // replaces the selection would join the paragraph to the next one.
    if (tripleClick && cursor.hasSelection() && cursor.selectionEnd() == cursor.block().position() &&
        cursor.block().previous().position() == cursor.selectionStart()) {
        // For a paragraph of five characters at 10 the view selects 10 to 16, where the next one
        // starts; this narrows it to 10 to 15.
        cursor.setPosition(cursor.selectionStart());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    Q_EMIT caretPlaced();
}

void EditorTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QTextEdit::mouseDoubleClickEvent(event);
    m_afterDoubleClick = true;
}

void EditorTextEdit::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    Q_EMIT pointerMoved(event->position().toPoint());
}

void EditorTextEdit::keyPressEvent(QKeyEvent* event) {
    QTextEdit::keyPressEvent(event);
    Q_EMIT caretPlaced();
}

bool EditorTextEdit::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        Q_EMIT pointerLeft();
    }
    return QTextEdit::viewportEvent(event);
}
