#pragma once

#include <QTextEdit>

/// The editor's text view: pastes text, formatting and pictures but never loads a resource by address,
/// keeps its content at most `kMaxContentWidth` wide, selects a paragraph without its line break on a
/// triple click, and reports where the pointer is over the text.
class EditorTextEdit : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 800;
    static constexpr int kSideMargin = 10;

    explicit EditorTextEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    /// The pointer moved to `position` in the viewport's coordinates.
    void pointerMoved(QPoint position);
    void pointerLeft();
    /// The user placed the caret with the pointer or the keyboard.
    void caretPlaced();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int m_pastedPictures = 0;
    bool m_afterDoubleClick = false;
};
