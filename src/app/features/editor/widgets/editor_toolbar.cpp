/*
 * Builds a strip of buttons that format the document through the editor's cursor, and passes the
 * writing tools on to a callback. Simple toggles read the format at the caret and merge the
 * opposite; colours, block types and links first ask through a menu opened above their button.
 * Merging can add or change a property but not remove one, so whatever must go back to the default
 * passes through clearCharProperties. The buttons take no focus, which leaves the caret and
 * selection in the document while they are used. Order and object names of the buttons matter,
 * because applyTheme finds its targets by them.
 */
#include "features/editor/widgets/editor_toolbar.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/sideways_scroll_area.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QWidgetAction>

namespace {

struct Swatch {
    const char* name;
    QColor color;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<Swatch>& swatches() {
    static const QList<Swatch> list{
        {"Red", QColor(0xE5, 0x39, 0x35)},    {"Orange", QColor(0xFB, 0x8C, 0x00)},
        {"Yellow", QColor(0xFD, 0xD8, 0x35)}, {"Green", QColor(0x43, 0xA0, 0x47)},
        {"Blue", QColor(0x1E, 0x88, 0xE5)},   {"Purple", QColor(0x8E, 0x24, 0xAA)},
        {"Grey", QColor(0x75, 0x75, 0x75)},
    };
    return list;
}

QIcon swatchIcon(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

EditorToolbar::EditorToolbar(QTextEdit* editor, std::function<void(Tool)> onTool, QWidget* parent)
    : ZunoWidget(parent), m_editor(editor), m_onTool(std::move(onTool)) {
    setObjectName(QStringLiteral("editorToolbar"));
    setFixedHeight(kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SidewaysScrollArea(this);
    scroll->setObjectName(QStringLiteral("editorToolbarScroll"));
    // Like its items, which take no focus, it leaves the keyboard in the document: a press on an item
    // would otherwise give it to the first of their ancestors that takes a click's focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(8, 4, 8, 4);
    m_row->setSpacing(2);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    // Makes a click handler for one tool. The tool is captured by value, as the handler runs long
    // after this constructor has returned; without a callback the click does nothing.
    const auto tool = [this](Tool which) {
        return [this, which] {
            if (m_onTool) {
                m_onTool(which);
            }
        };
    };
    // applyTheme pairs these with its glyphs by position, so both lists must keep the same order
    // and length.
    m_toolItems = {
        addItem(QStringLiteral("improveItem"), QStringLiteral("Improve"), tool(Tool::improve)),
        addItem(QStringLiteral("summarizeItem"), QStringLiteral("Summarize"), tool(Tool::summarize)),
        addItem(QStringLiteral("shortenItem"), QStringLiteral("Shorten"), tool(Tool::shorten)),
        addItem(QStringLiteral("humanizeItem"), QStringLiteral("Humanize"), tool(Tool::humanize)),
        addItem(QStringLiteral("checkItem"), QStringLiteral("Check"), tool(Tool::check)),
    };
    for (QToolButton* item : m_toolItems) {
        // A tool button shows only its icon by default once it has one; this keeps the caption
        // next to the icon that applyTheme sets.
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_row->addSpacing(8);
    addItem(QStringLiteral("boldItem"), QStringLiteral("B"), [this] {
        toggleCharProperty(QTextFormat::FontWeight);
    })->setToolTip(QStringLiteral("Bold"));
    addItem(QStringLiteral("italicItem"), QStringLiteral("I"), [this] {
        toggleCharProperty(QTextFormat::FontItalic);
    })->setToolTip(QStringLiteral("Italic"));
    addItem(QStringLiteral("underlineItem"), QStringLiteral("U"), [this] {
        toggleCharProperty(QTextFormat::TextUnderlineStyle);
    })->setToolTip(QStringLiteral("Underline"));
    addItem(QStringLiteral("strikethroughItem"), QStringLiteral("S"), [this] {
        toggleCharProperty(QTextFormat::FontStrikeOut);
    })->setToolTip(QStringLiteral("Strikethrough"));
    addItem(QStringLiteral("codeItem"), QStringLiteral("</>"), [this] {
        toggleCode();
    })->setToolTip(QStringLiteral("Inline code"));
    // Created without an action and connected afterwards, because the handler needs the button
    // itself to place the menu. The background, block type and link items do the same.
    QToolButton* textColor = addItem(QStringLiteral("textColorItem"), QStringLiteral("A"), {});
    textColor->setToolTip(QStringLiteral("Text color"));
    connect(textColor, &QToolButton::clicked, this, [this, textColor] { pickColor(textColor, false); });
    QToolButton* background = addItem(QStringLiteral("backgroundColorItem"), QStringLiteral("▨"), {});
    background->setToolTip(QStringLiteral("Background color"));
    connect(background, &QToolButton::clicked, this, [this, background] { pickColor(background, true); });
    QToolButton* blockType = addItem(QStringLiteral("blockTypeItem"), QStringLiteral("¶ ▾"), {});
    blockType->setToolTip(QStringLiteral("Block type"));
    connect(blockType, &QToolButton::clicked, this, [this, blockType] { pickBlockType(blockType); });
    QToolButton* link = addItem(QStringLiteral("linkItem"), QString(), {});
    link->setToolTip(QStringLiteral("Link"));
    connect(link, &QToolButton::clicked, this, [this, link] { editLink(link); });
    addItem(QStringLiteral("dividerItem"), QStringLiteral("—"), [this] {
        insertDivider(m_editor);
    })->setToolTip(QStringLiteral("Divider"));
    m_row->addStretch();
    // The formatting buttons show glyphs; a screen reader reads them by the words of their tooltips.
    for (QToolButton* item : std::as_const(m_items)) {
        // The writing tools have no tooltip yet at this point and are skipped; their caption is
        // already made of words.
        if (!item->toolTip().isEmpty()) {
            item->setAccessibleName(item->toolTip());
        }
    }
}

// The button is created without a parent and gets one from the row's layout, so m_row must exist
// first. Recording it in m_items is what makes applyTheme style it.
QToolButton* EditorToolbar::addItem(const QString& objectName, const QString& caption,
                                    std::function<void()> action) {
    auto* item = new QToolButton;
    item->setObjectName(objectName);
    item->setText(caption);
    item->setAutoRaise(true);
    item->setFocusPolicy(Qt::NoFocus);
    item->setCursor(Qt::PointingHandCursor);
    item->setMinimumHeight(36);
    if (action) {
        connect(item, &QToolButton::clicked, this, std::move(action));
    }
    m_row->addWidget(item);
    m_items.append(item);
    return item;
}

// Level 1 reads the first entry of the table and level 6 the last; anything outside that range
// gets the size of level 6.
int EditorToolbar::headingSize(int level) {
    return level >= 1 && level <= 6 ? kHeadingSizes[level - 1] : kHeadingSizes[5];
}

// Takes a QTextFormat property id and ignores those it doesn't handle. The state at the cursor
// decides for the whole selection, so mixed text becomes uniform. The change holds only the one
// property, and merging it leaves the rest of the formatting alone.
void EditorToolbar::toggleCharProperty(int property) {
    QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat current = cursor.charFormat();
    QTextCharFormat change;
    switch (property) {
        case QTextFormat::FontWeight:
            // Any weight above normal counts as bold, so pressing this in a heading makes its text
            // normal weight.
            change.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : kHeadingWeight);
            break;
        case QTextFormat::FontItalic:
            change.setFontItalic(!current.fontItalic());
            break;
        case QTextFormat::TextUnderlineStyle:
            change.setFontUnderline(!current.fontUnderline());
            break;
        case QTextFormat::FontStrikeOut:
            change.setFontStrikeOut(!current.fontStrikeOut());
            break;
        default:
            return;
    }
    m_editor->mergeCurrentCharFormat(change);
}

// The font family alone tells whether the caret is in code. Turning code off removes the three
// properties that turning it on sets, so the text falls back to the document's own font instead of
// a fixed one.
void EditorToolbar::toggleCode() {
    const QTextCharFormat current = m_editor->textCursor().charFormat();
    const bool isCode = current.fontFamilies().toStringList().contains(QLatin1String(kCodeFamily));
    if (isCode) {
        clearCharProperties(
            m_editor, {QTextFormat::FontFamilies, QTextFormat::FontPixelSize, QTextFormat::FontFixedPitch});
        return;
    }
    QTextCharFormat code;
    code.setFontFamilies(QStringList{QLatin1String(kCodeFamily)});
    code.setFontFixedPitch(true);
    // Set as a raw property because QTextCharFormat has a setter for point sizes only.
    code.setProperty(QTextFormat::FontPixelSize, kCodeSize);
    m_editor->mergeCurrentCharFormat(code);
}

// The menu runs its own event loop in exec, so the choice is handled right here and the menu can
// live on the stack. The colour travels in the action's data; the name is only a caption.
void EditorToolbar::pickColor(QToolButton* anchor, bool background) {
    QMenu menu(this);
    menu.setObjectName(background ? QStringLiteral("backgroundColorMenu") : QStringLiteral("textColorMenu"));
    QAction* reset = menu.addAction(QStringLiteral("Default"));
    for (const Swatch& swatch : swatches()) {
        menu.addAction(swatchIcon(swatch.color), QString::fromLatin1(swatch.name))->setData(swatch.color);
    }
    // Opens the menu upward, with its bottom edge at the top of the button: a button at y = 700
    // and a menu 200 high put the menu at 500.
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
    if (chosen == nullptr) {
        return;
    }
    const int property = background ? QTextFormat::BackgroundBrush : QTextFormat::ForegroundBrush;
    // The default colour is the absence of the property, not a stored colour, so such text keeps
    // following the colour the view draws with.
    if (chosen == reset) {
        clearCharProperties(m_editor, {property});
        return;
    }
    QTextCharFormat change;
    change.setProperty(property, QBrush(chosen->data().value<QColor>()));
    m_editor->mergeCurrentCharFormat(change);
}

// Applies a heading level, or plain text for 0, to every paragraph the selection touches. The edit
// block joins all the changes into one undo step.
void EditorToolbar::setBlockType(QTextEdit* editor, int level) {
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    const QTextDocument* document = editor->document();
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    while (block.isValid()) {
        QTextCursor at(block);
        // Starts from the paragraph's present format so that its margins and list membership
        // survive; only the level changes.
        QTextBlockFormat format = block.blockFormat();
        format.setHeadingLevel(level);
        at.setBlockFormat(format);
        at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat chars;
        if (level > 0) {
            chars.setProperty(QTextFormat::FontPixelSize, headingSize(level));
            chars.setFontWeight(kHeadingWeight);
            at.mergeCharFormat(chars);
            // The merge above reaches the characters of the paragraph, and this one the format of
            // the paragraph itself, which is all an empty paragraph has to carry the heading's
            // size.
            at.mergeBlockCharFormat(chars);
        } else {
            QTextCharFormat plain = at.charFormat();
            plain.clearProperty(QTextFormat::FontPixelSize);
            plain.clearProperty(QTextFormat::FontWeight);
            at.setCharFormat(plain);
            at.setBlockCharFormat(plain);
        }
        // Tested after the work is done, so the last paragraph is included and a caret without a
        // selection handles exactly one.
        if (block == last) {
            break;
        }
        block = block.next();
    }
    cursor.endEditBlock();
    // Sets the format for what is typed next, so that text entered into an empty heading takes its
    // size and weight at once.
    if (level > 0) {
        QTextCharFormat typing;
        typing.setProperty(QTextFormat::FontPixelSize, headingSize(level));
        typing.setFontWeight(kHeadingWeight);
        editor->mergeCurrentCharFormat(typing);
    }
}

void EditorToolbar::toggleList(QTextEdit* editor, bool numbered) {
    QTextCursor cursor = editor->textCursor();
    const QTextListFormat::Style style = numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    // Only the list at the cursor's position is compared. The same style means the list is to be
    // taken away; another style falls through to the end, where a new list takes the paragraphs
    // over.
    if (QTextList* list = cursor.currentList(); list != nullptr && list->format().style() == style) {
        cursor.beginEditBlock();
        const QTextBlock first = editor->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (QTextList* owner = block.textList()) {
                owner->remove(block);
            }
            // Must be read after the removal: a format taken earlier would still refer to the list
            // and put the paragraph back into it. The indent is reset because leaving the list can
            // leave an indent on the paragraph.
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            QTextCursor(block).setBlockFormat(format);
            if (block == last) {
                break;
            }
        }
        cursor.endEditBlock();
        return;
    }
    QTextListFormat format;
    format.setStyle(style);
    cursor.createList(format);
}

// Removes properties from the selection without flattening its other formatting. It works run by
// run, since setting one format over the whole selection would give bold and plain stretches the
// same look.
void EditorToolbar::clearCharProperties(QTextEdit* editor, std::initializer_list<int> properties) {
    const auto without = [&properties](QTextCharFormat format) {
        for (const int property : properties) {
            format.clearProperty(property);
        }
        return format;
    };
    QTextCursor cursor = editor->textCursor();
    // With no text to change, only the format for the next typed characters is adjusted.
    if (!cursor.hasSelection()) {
        editor->setCurrentCharFormat(without(editor->currentCharFormat()));
        return;
    }
    struct Run {
        int from;
        int to;
        QTextCharFormat format;
    };
    // Collected first: changing a run's format merges and splits the document's fragments.
    QList<Run> runs;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Blocks are visited while they start before the end of the selection, so one that begins
    // exactly there is left out.
    for (QTextBlock block = editor->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection: a fragment from 5 to 15 under a selection from
            // 10 to 12 yields 10 to 12. Fragments outside give an empty or reversed range and are
            // dropped.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to) {
                runs.append(Run{from, to, without(fragment.charFormat())});
            }
        }
    }
    QTextCursor edit(editor->document());
    edit.beginEditBlock();
    // Formatting doesn't change the length of the text, so the collected positions stay right
    // throughout. Each format is the run's full one minus the properties, which is why it can
    // replace the old format outright.
    for (const Run& run : runs) {
        edit.setPosition(run.from);
        edit.setPosition(run.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(run.format);
    }
    edit.endEditBlock();
}

// One number carries the choice: 0 is plain text, 1 to 3 are heading levels, and the negative
// values stand for the lists, -1 bulleted and -2 numbered.
void EditorToolbar::pickBlockType(QToolButton* anchor) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("blockTypeMenu"));
    menu.addAction(QStringLiteral("Text"))->setData(0);
    for (int level = 1; level <= 3; ++level) {
        menu.addAction(QStringLiteral("Heading %1").arg(level))->setData(level);
    }
    menu.addAction(QStringLiteral("Bulleted list"))->setData(-1);
    menu.addAction(QStringLiteral("Numbered list"))->setData(-2);
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
    if (chosen == nullptr) {
        return;
    }
    const int choice = chosen->data().toInt();
    if (choice < 0) {
        toggleList(m_editor, choice == -2);
    } else {
        setBlockType(m_editor, choice);
    }
}

// An empty address removes the link, together with the underline and colour that setting a link
// adds.
void EditorToolbar::setLink(QTextEdit* editor, const QString& address) {
    if (address.isEmpty()) {
        clearCharProperties(editor, {QTextFormat::AnchorHref, QTextFormat::IsAnchor,
                                     QTextFormat::TextUnderlineStyle, QTextFormat::ForegroundBrush});
        return;
    }
    QTextCursor cursor = editor->textCursor();
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(address);
    format.setFontUnderline(true);
    format.setForeground(kLinkColor);
    // Selected text keeps its wording and becomes the link; with only a caret, the address itself
    // is inserted as the linked text.
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    } else {
        cursor.insertText(address, format);
    }
}

void EditorToolbar::editLink(QToolButton* anchor) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("linkMenu"));
    auto* field = new QLineEdit(&menu);
    field->setObjectName(QStringLiteral("linkAddressField"));
    field->setPlaceholderText(QStringLiteral("https://"));
    field->setMinimumWidth(260);
    // Shows the address of the link at the caret, or nothing outside a link, so the same field
    // serves to add, change and remove.
    field->setText(m_editor->textCursor().charFormat().anchorHref());
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(field);
    menu.addAction(action);
    // Only Enter applies the address; closing the menu any other way changes nothing. Spaces alone
    // are trimmed to an empty address and so remove the link. The captured reference to the menu
    // holds because exec below doesn't return until the menu has closed.
    connect(field, &QLineEdit::returnPressed, &menu, [this, field, &menu] {
        setLink(m_editor, field->text().trimmed());
        menu.close();
    });
    field->setFocus();
    menu.exec(anchor->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
}

// Inserts two paragraphs as one undo step: an empty one that draws the rule, and one after it to
// go on writing in.
void EditorToolbar::insertDivider(QTextEdit* editor) {
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // Moves past the rest of the paragraph so that it isn't split in two. It also drops a
    // selection, which inserting would otherwise replace.
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                     QTextLength(QTextLength::PercentageLength, 100));
    rule.setTopMargin(8);
    rule.setBottomMargin(8);
    // The blank character format keeps a heading's size or a link's look from carrying over from
    // the paragraph above.
    cursor.insertBlock(rule, QTextCharFormat());
    QTextBlockFormat paragraph;
    paragraph.setTopMargin(8);
    paragraph.setBottomMargin(8);
    // Uses a format without the ruler, since a paragraph split off from the divider would draw a
    // rule of its own.
    cursor.insertBlock(paragraph, QTextCharFormat());
    cursor.endEditBlock();
    // The cursor is a copy, so the editor's own caret moves below the rule only when it is handed
    // back.
    editor->setTextCursor(cursor);
}

void EditorToolbar::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    // Icons are drawn for the screen's pixel ratio so that they stay sharp on dense displays.
    const double ratio = devicePixelRatioF();
    const QList<ZunoGlyph> glyphs{ZunoGlyph::sparkle, ZunoGlyph::textSnippet, ZunoGlyph::collapse,
                                  ZunoGlyph::person, ZunoGlyph::shield};
    for (qsizetype i = 0; i < m_toolItems.size(); ++i) {
        m_toolItems.at(i)->setIcon(ZunoGlyphs::toIcon(glyphs.at(i), 18, colors.primary, ratio));
    }
    QToolButton* link = findChild<QToolButton*>(QStringLiteral("linkItem"));
    link->setIcon(ZunoGlyphs::toIcon(ZunoGlyph::link, 18, colors.onSurface, ratio));
    for (QToolButton* item : m_items) {
        QPalette palette = item->palette();
        palette.setColor(QPalette::ButtonText, colors.onSurface);
        item->setPalette(palette);
        // Starts from the theme's font on each pass, so the bold, italic, underlined and
        // struck-out samples don't build up when the theme is applied again.
        QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge);
        if (item->objectName() == QLatin1String("boldItem")) {
            font.setWeight(QFont::Bold);
        } else if (item->objectName() == QLatin1String("italicItem")) {
            font.setItalic(true);
        } else if (item->objectName() == QLatin1String("underlineItem")) {
            font.setUnderline(true);
        } else if (item->objectName() == QLatin1String("strikethroughItem")) {
            font.setStrikeOut(true);
        }
        item->setFont(font);
        // In practice this reaches the writing tools, which repeat their caption as the tooltip;
        // the other items were given theirs in the constructor.
        if (item->toolTip().isEmpty()) {
            item->setToolTip(item->text());
        }
    }
    ZunoWidget::applyTheme();
}

void EditorToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    painter.fillRect(rect(), colors.surfaceVariant);
    painter.setPen(colors.outlineVariant);
    // A hairline along the top edge only, drawn after the fill so that it stays visible.
    painter.drawLine(rect().topLeft(), rect().topRight());
}
