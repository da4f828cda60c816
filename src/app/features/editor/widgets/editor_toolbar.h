#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QList>

#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QTextEdit;
class QToolButton;

/// The editor's bottom toolbar: the five text tools, then text decoration, text and background colour,
/// block type, link and divider, all working on the editor's cursor. It scrolls sideways when the
/// window is narrower than its items.
class EditorToolbar : public ZunoWidget {
    Q_OBJECT

public:
    enum class Tool { improve, summarize, shorten, humanize, check };

    static constexpr int kHeight = 48;
    /// The size of headings of level 1 to 6; any other level takes the last.
    static constexpr int kHeadingSizes[] = {30, 26, 22, 18, 16, 14};
    static constexpr int kHeadingWeight = 600;
    static constexpr char kCodeFamily[] = "Courier";
    static constexpr int kCodeSize = 14;
    static constexpr QColor kLinkColor{0x81, 0xD4, 0xFA};

    EditorToolbar(QTextEdit* editor, std::function<void(Tool)> onTool, QWidget* parent = nullptr);

    /// The items in order, for tests and the layout.
    const QList<QToolButton*>& items() const { return m_items; }

    static int headingSize(int level);
    /// Gives the blocks of `editor`'s selection the heading `level` (0 for plain text). Headings carry no
    /// colour of their own: they take the text's ink, which is the theme's primary colour in either
    /// theme, so they follow a change of theme as the text does.
    static void setBlockType(QTextEdit* editor, int level);
    static void toggleList(QTextEdit* editor, bool numbered);
    /// Links the selection to `address`; an empty address removes the link.
    static void setLink(QTextEdit* editor, const QString& address);
    /// Takes `properties` off the selected text, run by run so its other formatting stays, or off what
    /// the caret types next.
    static void clearCharProperties(QTextEdit* editor, std::initializer_list<int> properties);
    /// Puts a horizontal rule below the cursor's block and moves the cursor past it.
    static void insertDivider(QTextEdit* editor);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* addItem(const QString& objectName, const QString& caption, std::function<void()> action);
    void toggleCharProperty(int property);
    void toggleCode();
    void pickColor(QToolButton* anchor, bool background);
    void pickBlockType(QToolButton* anchor);
    void editLink(QToolButton* anchor);

    QTextEdit* m_editor;
    std::function<void(Tool)> m_onTool;
    QHBoxLayout* m_row = nullptr;
    QList<QToolButton*> m_items;
    QList<QToolButton*> m_toolItems;
};
