/*
 * Builds a writing page around one text document and keeps three kinds of floating widgets in step
 * with it: link hover menus, picture buttons and a menu over the selected range. Document changes,
 * scrolling, relayout and resizing lead into one deferred placing pass, while selection changes
 * move the selection menu at once. Until the caret is first placed, the toolbar stays hidden, text
 * tools find no text and building blocks go to the end of the document. Text tools and the leave
 * question run as detached coroutines, so their later steps check that the page still exists.
 */
#include "features/editor/pages/full_screen_editor_page.h"

#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/editor/pages/editor_text.h"
#include "features/editor/widgets/building_blocks_sidebar.h"
#include "features/editor/widgets/editor_find_bar.h"
#include "features/editor/widgets/editor_text_edit.h"
#include "features/editor/widgets/hover_menu.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/text_enhancement/humanize_check_dialog.h"
#include "features/home/widgets/text_enhancement/humanize_dialog.h"
#include "features/home/widgets/text_enhancement/improve_dialog.h"
#include "features/home/widgets/text_enhancement/shorten_dialog.h"
#include "features/home/widgets/text_enhancement/summarize_dialog.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/focus_return.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_text_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Flips the three colour channels and keeps alpha: (250, 240, 230) becomes (5, 15, 25).
QColor inverted(const QColor& color) {
    return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue(), color.alpha());
}

// The floating menu over a selected range.
QWidget* makeSelectionMenu(QTextEdit* editor, QWidget* parent) {
    auto* menu = new QWidget(parent);
    menu->setObjectName(QStringLiteral("editorSelectionMenu"));
    // A plain QWidget paints no style sheet background without this attribute, so the rule set in
    // applyTheme would leave the menu see-through.
    menu->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(menu);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    const auto add = [&](const QString& name, const QString& caption, std::function<void()> action) {
        auto* item = new QToolButton(menu);
        item->setObjectName(name);
        item->setText(caption);
        item->setAutoRaise(true);
        // A click must not take the keyboard from the editor, which goes on holding the selection
        // these actions work on.
        item->setFocusPolicy(Qt::NoFocus);
        item->setCursor(Qt::PointingHandCursor);
        QObject::connect(item, &QToolButton::clicked, menu, std::move(action));
        row->addWidget(item);
    };
    // Copying leaves the selection as it was, so no selectionChanged arrives to hide the menu and
    // it is hidden by hand. Cutting removes the selection, and placeSelectionMenu then hides it.
    add(QStringLiteral("copyMenuItem"), QStringLiteral("Copy"), [editor, menu] {
        editor->copy();
        menu->hide();
    });
    add(QStringLiteral("cutMenuItem"), QStringLiteral("Cut"), [editor] { editor->cut(); });
    add(QStringLiteral("pasteMenuItem"), QStringLiteral("Paste"), [editor] { editor->paste(); });
    add(QStringLiteral("selectAllMenuItem"), QStringLiteral("Select all"), [editor] { editor->selectAll(); });
    menu->hide();
    return menu;
}

// Dims the page under the open drawer; a press on it outside the drawer closes the drawer.
class DrawerScrim : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }
};

}  // namespace

// m_clock is initialised from m_dependencies, which works because the header declares
// m_dependencies first; keep that order.
FullScreenEditorPage::FullScreenEditorPage(Dependencies dependencies, QWidget* parent)
    : ZunoWidget(parent),
      m_dependencies(std::move(dependencies)),
      m_clock(m_dependencies.clock != nullptr ? m_dependencies.clock : &Clock::system()) {
    setObjectName(QStringLiteral("fullScreenEditorPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_count = new QLabel;
    m_count->setTextFormat(Qt::PlainText);
    m_count->setObjectName(QStringLiteral("editorWordCount"));
    ZunoIconButton::Options drawer;
    drawer.icon = ZunoGlyph::buildingBlock;
    drawer.onPressed = [this] { openDrawer(); };
    auto* drawerButton = new ZunoIconButton(drawer);
    drawerButton->setObjectName(QStringLiteral("openBuildingBlocksButton"));
    m_drawerButton = drawerButton;
    auto* titleBar = new ZunoMobileAppBar(m_count, [this] { detach(requestLeave()); }, {drawerButton});
    titleBar->setObjectName(QStringLiteral("editorTitleBar"));
    column->addWidget(titleBar);

    m_editor = new EditorTextEdit(this);
    // Find and replace sits between the title bar and the text, so it never covers a line.
    m_findBar = new EditorFindBar(m_editor, this);
    column->addWidget(m_findBar, 0, Qt::AlignRight);
    column->addWidget(m_editor, 1);
    // The document always holds a block, so the footer below it is only room to scroll into.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("editorFooter"));
    footer->setFixedHeight(kFooterHeight);
    column->addWidget(footer);
    m_toolbar = new EditorToolbar(
        m_editor, [this](EditorToolbar::Tool tool) { openTool(tool); }, this);
    // Hidden until markCaretPlaced shows it.
    m_toolbar->hide();
    column->addWidget(m_toolbar);

    m_selectionMenu = makeSelectionMenu(m_editor, this);

    m_drawerScrim = new DrawerScrim(this);
    m_drawerScrim->setObjectName(QStringLiteral("buildingBlocksScrim"));
    // Presses on the scrim arrive in eventFilter, which decides whether they close the drawer.
    m_drawerScrim->installEventFilter(this);
    m_drawerScrim->hide();
    // The sidebar is a child of the scrim, so it shows and hides with it, and its geometry is in
    // scrim coordinates.
    m_sidebar = new BuildingBlocksSidebar(
        m_dependencies.blocks, [this](const QString& text) { insertBlockContent(text); }, m_drawerScrim);
    connect(m_sidebar, &BuildingBlocksSidebar::closeRequested, this, &FullScreenEditorPage::closeDrawer);
    new FocusReturn(m_drawerScrim, [this] { closeDrawer(); });

    // Runs before the signals below are connected, so formatting the blank document does not count
    // as a caret move by the user.
    setUpDocument();
    connect(m_editor->document(), &QTextDocument::contentsChanged, this,
            &FullScreenEditorPage::onDocumentChanged);
    // Cursor moves made while insertBlockContent edits the document are ignored; other moves count
    // as the user placing the caret.
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_editing) {
            markCaretPlaced();
        }
    });
    connect(m_editor, &EditorTextEdit::caretPlaced, this, &FullScreenEditorPage::markCaretPlaced);
    connect(m_editor, &QTextEdit::selectionChanged, this, &FullScreenEditorPage::placeSelectionMenu);
    connect(m_editor, &EditorTextEdit::pointerMoved, this, &FullScreenEditorPage::onPointerMoved);
    connect(m_editor, &EditorTextEdit::pointerLeft, this, &FullScreenEditorPage::onPointerLeft);
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FullScreenEditorPage::scheduleOverlays);
    // Rewrapping moves links and pictures even where the text is unchanged. The connection belongs
    // to the present layout object, so giving the document another layout would need a new one.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &FullScreenEditorPage::scheduleOverlays);

    // The key works while the focus is on the page or a widget inside it, which is needed because
    // typing puts the focus in the editor, not on the page.
    const auto shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, std::move(action));
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { toggleHighlight(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindBar(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { openFindBar(true); });
    onDocumentChanged();
}

// The hash owns the link menus: placeLinkTargets deletes those whose link has gone, and the rest
// are deleted here.
FullScreenEditorPage::~FullScreenEditorPage() {
    qDeleteAll(m_hoverMenus);
}

std::shared_ptr<PersonaCubit> FullScreenEditorPage::personasFromExtra(const QVariant& extra) {
    return extra.canConvert<std::shared_ptr<PersonaCubit>>() ? extra.value<std::shared_ptr<PersonaCubit>>()
                                                             : nullptr;
}

// Formats the one block of the blank document; paragraphs split off from it by typing inherit its
// margins and its line height of 1.5 times the normal one. Undo is off meanwhile, so that the
// first undo cannot take the formatting away.
void FullScreenEditorPage::setUpDocument() {
    QTextDocument* document = m_editor->document();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    QTextBlockFormat block;
    block.setTopMargin(kBlockMargin);
    block.setBottomMargin(kBlockMargin);
    block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    document->setUndoRedoEnabled(true);
}

QString FullScreenEditorPage::countText() const {
    const EditorText::Count count = EditorText::count(*m_editor->document());
    return AppLocalizations::of(this).editorWordCount(count.words, count.chars);
}

void FullScreenEditorPage::onDocumentChanged() {
    // Until the page sits in the window there are no texts to show; the theme's first pass comes then.
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    m_count->setText(countText());
    scheduleOverlays();
}

// A one-way switch: nothing in this class sets m_hasSelection back to false. It records that the
// caret was placed, not that a range is selected, so callers must still expect an empty selection.
void FullScreenEditorPage::markCaretPlaced() {
    if (m_hasSelection) {
        return;
    }
    m_hasSelection = true;
    m_toolbar->show();
}

QString FullScreenEditorPage::getSelectedText() const {
    return m_hasSelection ? EditorText::selectedText(m_editor->textCursor()) : QString();
}

// Works on the range selected at the time of the call, which for a text tool is when its result
// arrives, not when its dialog opened. m_editing need not be set here, because markCaretPlaced
// does nothing once m_hasSelection is true.
void FullScreenEditorPage::replaceSelection(const QString& text) {
    if (!m_hasSelection) {
        return;
    }
    EditorText::replaceSelection(m_editor->textCursor(), text);
}

// The guard keeps cursor moves caused by the insertion from reaching markCaretPlaced. Without it a
// first block inserted before the caret was placed could switch m_hasSelection on, and a second
// block would then go to the caret instead of becoming the new last paragraph.
void FullScreenEditorPage::insertBlockContent(const QString& text) {
    m_editing = true;
    QTextCursor cursor = m_editor->textCursor();
    EditorText::insertBlockContent(*m_editor->document(), m_hasSelection ? &cursor : nullptr, text);
    if (m_hasSelection) {
        // textCursor() returned a copy, which the insertion has adjusted; the editor takes it over
        // only through this call.
        m_editor->setTextCursor(cursor);
    }
    m_editing = false;
}

void FullScreenEditorPage::openTool(EditorToolbar::Tool tool) {
    // The text is taken before a dialog opens, so the tool works on this copy even if the document
    // changes later.
    const QString text = getSelectedText();
    if (!m_dependencies.home) {
        return;
    }
    if (text.isEmpty()) {
        GlobalMessageService::show(MessageType::info, QStringLiteral("Select the text for this tool first"));
        return;
    }
    // The dialog coroutine is detached and may call back after the page is gone; the guarded
    // pointer turns that call into nothing.
    QPointer<FullScreenEditorPage> self(this);
    const auto apply = [self](const QString& result) {
        if (self) {
            self->replaceSelection(result);
        }
    };
    const std::shared_ptr<HomeCubit>& home = m_dependencies.home;
    switch (tool) {
        case EditorToolbar::Tool::improve:
            detach(ImproveDialog::open(this, home, text, apply));
            break;
        case EditorToolbar::Tool::summarize:
            detach(SummarizeDialog::open(this, home, text, apply));
            break;
        case EditorToolbar::Tool::shorten:
            detach(ShortenDialog::open(this, home, text, apply));
            break;
        case EditorToolbar::Tool::humanize: {
            // A copy of the persona, so a change of selection in the cubit does not alter the one
            // tested here and handed to the dialog.
            const std::optional<PersonaModel> persona =
                m_dependencies.personas ? m_dependencies.personas->state().selectedPersona : std::nullopt;
            if (!persona) {
                GlobalMessageService::show(MessageType::error,
                                           AppLocalizations::of(this).errorSelectPersona());
                return;
            }
            detach(HumanizeDialog::open(this, home, *persona, text, apply));
            break;
        }
        // Gets no apply callback, so this tool leaves the document as it is.
        case EditorToolbar::Tool::check:
            detach(HumanizeCheckDialog::open(this, home, text));
            break;
    }
}

// One character format decides for the whole range: that of the character before the cursor's
// position. After dragging forward over plain text that ends in a highlighted word, the highlight
// is therefore removed from the selection rather than extended.
void FullScreenEditorPage::toggleHighlight() {
    QTextCursor cursor = m_editor->textCursor();
    const bool highlighted = cursor.charFormat().background().color() == kHighlightColor &&
                             cursor.charFormat().hasProperty(QTextFormat::BackgroundBrush);
    if (highlighted) {
        EditorToolbar::clearCharProperties(m_editor, {QTextFormat::BackgroundBrush});
        return;
    }
    QTextCharFormat highlight;
    highlight.setBackground(kHighlightColor);
    // Merging changes just the background and leaves bold, links and other properties alone.
    // Without a selection it applies to what is typed next.
    m_editor->mergeCurrentCharFormat(highlight);
}

void FullScreenEditorPage::openFindBar(bool replacing) {
    m_findBar->open(replacing);
}

// Neither widget is in a layout, so their geometry is set by hand; resizeEvent calls this again to
// refit an open drawer. On a page 1000 wide, a drawer 300 wide would start at x = 700.
void FullScreenEditorPage::openDrawer() {
    m_drawerScrim->setGeometry(rect());
    m_sidebar->setGeometry(width() - BuildingBlocksSidebar::kWidth, 0, BuildingBlocksSidebar::kWidth,
                           height());
    m_drawerScrim->show();
    // The selection menu raises itself as well, so the scrim has to be brought to the front on
    // opening.
    m_drawerScrim->raise();
}

void FullScreenEditorPage::closeDrawer() {
    m_drawerScrim->hide();
    // The user goes on writing: the next keys belong in the text, not on the button that opened the
    // drawer or on Back, where a Space would ask to discard the text.
    m_editor->setFocus(Qt::OtherFocusReason);
}

// The scrim's visibility is the drawer's only state. Qt also reports it as not visible while the
// page itself is hidden.
bool FullScreenEditorPage::isDrawerOpen() const {
    return m_drawerScrim->isVisible();
}

// Typing one letter, or just pressing Enter, brings the character count to 2 and so leads to the
// question. A blank document leaves at once.
QCoro::Task<> FullScreenEditorPage::requestLeave() {
    QPointer<FullScreenEditorPage> self(this);
    // A blank document holds one empty paragraph, one character in all.
    if (m_editor->document()->characterCount() > 1) {
        ZunoAlertDialog::Options options;
        options.objectName = QStringLiteral("discardTextDialog");
        options.iconGlyph = QStringLiteral("?");
        options.iconRole = QStringLiteral("question");
        options.iconColor = ZunoAlertDialog::IconColor::orange;
        options.title = QStringLiteral("Discard your text?");
        // The identifiers before the captions are what the dialog's answer is compared with below,
        // so "discard" must be spelled the same in both places.
        options.actions = {{QStringLiteral("keep"), QStringLiteral("Keep editing")},
                           {QStringLiteral("discard"), QStringLiteral("Discard"), QColor(0xD3, 0x2F, 0x2F)}};
        auto* dialog = new ZunoAlertDialog(options);
        dialog->addText(QStringLiteral("The editor keeps nothing: what you wrote is gone once you leave."));
        const QString answer = co_await Dialogs::show(this, dialog);
        // The page may have been destroyed while the dialog was open; from here on members are
        // reached through self.
        if (!self) {
            co_return;
        }
        if (answer != QLatin1String("discard")) {
            // Kept: the keyboard goes back to the text rather than to Back, which opened this dialog.
            self->m_editor->setFocus(Qt::OtherFocusReason);
            co_return;
        }
    }
    if (ZunoRouter* router = ZunoRouter::of(self)) {
        router->pop();
    }
}

// Gathers a burst of changes into one pass on the next turn of the event loop. The delay also
// matters for the picture buttons: clicking one may scroll the editor, and placing at once would
// delete that button inside its own click handler.
void FullScreenEditorPage::scheduleOverlays() {
    if (m_overlaysPending) {
        return;
    }
    m_overlaysPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so that a change caused by the placing can schedule another
        // pass.
        m_overlaysPending = false;
        placeOverlays();
    });
}

void FullScreenEditorPage::placeOverlays() {
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    placeLinkTargets();
    placeImageButtons();
    placeSelectionMenu();
}

// Gives each laid-out link fragment a hover target in page coordinates, the ones onPointerMoved
// compares with. It walks the blocks of the whole document, nested ones in tables included. A
// fragment is a run of one format, so a link that is partly bold has several targets.
void FullScreenEditorPage::placeLinkTargets() {
    const QTextDocument* document = m_editor->document();
    const QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QPoint scroll(m_editor->horizontalScrollBar()->value(), m_editor->verticalScrollBar()->value());
    const QPoint viewportOrigin = m_editor->viewport()->mapTo(this, QPoint(0, 0));
    QHash<QString, HoverMenu*> kept;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (lines == nullptr || lines->lineCount() == 0) {
            continue;
        }
        const QPointF blockOrigin = layout->blockBoundingRect(block).topLeft();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString address = fragment.charFormat().anchorHref();
            if (!fragment.isValid() || address.isEmpty()) {
                continue;
            }
            // Fragment positions count from the start of the document, line positions from the
            // start of the block: a fragment at 27 in a block at 20 starts at 7.
            const int start = fragment.position() - block.position();
            const QTextLine line = lines->lineForTextPosition(start);
            if (!line.isValid()) {
                continue;
            }
            // Cuts the target at the end of the line the link starts on. With start 7, length 20
            // and a first line of 15 characters, end is 15, and the wrapped remainder gets no
            // target.
            const int end = std::min(start + fragment.length(), line.textStart() + line.textLength());
            const QRectF box(line.cursorToX(start), line.y(), line.cursorToX(end) - line.cursorToX(start),
                             line.height());
            // From block to document to viewport to page: a box at y = 2 in a block at 300,
            // scrolled by 280, with the viewport 60 below the page's top, lands at 300 + 2 - 280 +
            // 60 = 82.
            const QRect target =
                box.translated(blockOrigin - QPointF(scroll)).toAlignedRect().translated(viewportOrigin);
            // Scrolling leaves the key alone, so the menu and its hover state survive. Text typed
            // before the link shifts its position and so gives it a new menu.
            const QString key = QStringLiteral("%1|%2").arg(fragment.position()).arg(address);
            // Taking the menu out leaves in m_hoverMenus just those whose links were not met
            // again, which are deleted after the loop.
            HoverMenu* menu = m_hoverMenus.take(key);
            if (menu == nullptr) {
                menu = new HoverMenu(this, target, AppLocalizations::of(this).linkUrl(address), *m_clock);
            }
            menu->setTarget(target);
            kept.insert(key, menu);
        }
    }
    // Links that went away take their menus with them.
    qDeleteAll(m_hoverMenus);
    m_hoverMenus = kept;
}

// Rebuilds the buttons from scratch, as they hold no state worth keeping. The walk covers the root
// frame's own blocks; a table or other child frame yields an invalid block and is skipped.
void FullScreenEditorPage::placeImageButtons() {
    qDeleteAll(m_imageButtons);
    m_imageButtons.clear();
    const QTextDocument* document = m_editor->document();
    const QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QPoint scroll(m_editor->horizontalScrollBar()->value(), m_editor->verticalScrollBar()->value());
    const QString caption = AppLocalizations::of(this).imageMenu();
    const QTextFrame* root = document->rootFrame();
    for (QTextFrame::iterator frameIt = root->begin(); !frameIt.atEnd(); ++frameIt) {
        const QTextBlock block = frameIt.currentBlock();
        if (!block.isValid() || block.layout() == nullptr || block.layout()->lineCount() == 0) {
            continue;
        }
        const QPointF blockOrigin = layout->blockBoundingRect(block).topLeft();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) {
                continue;
            }
            const int start = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(start);
            if (!line.isValid()) {
                continue;
            }
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const double left = line.cursorToX(start);
            const double right = line.cursorToX(start + 1);
            // A picture takes up one character, so its width is the distance between the cursor
            // positions around it, or the format's width if that is larger. A format without a
            // width reports 0, and the measured distance is used.
            const QRectF picture =
                QRectF(left, line.y(), std::max(right - left, image.width()), line.height())
                    .translated(blockOrigin - QPointF(scroll));
            // As a child of the viewport the button is clipped to the text area and needs no
            // viewport origin added, unlike the link targets.
            auto* button = new QToolButton(m_editor->viewport());
            button->setObjectName(QStringLiteral("imageMenuButton"));
            button->setText(caption);
            button->setCursor(Qt::PointingHandCursor);
            button->setFocusPolicy(Qt::NoFocus);
            button->adjustSize();
            // Ten pixels in from the picture's top right corner: with the right edge at 420 and a
            // button 60 wide, x is 350.
            button->move(qRound(picture.right()) - 10 - button->width(), qRound(picture.top()) + 10);
            const int position = fragment.position();
            // Selects the picture's single character, which also brings up the selection menu
            // unless the find bar is open. The position is captured by value; a document change
            // schedules new buttons with new positions.
            connect(button, &QToolButton::clicked, this, [this, position] {
                QTextCursor select(m_editor->document());
                select.setPosition(position);
                select.setPosition(position + 1, QTextCursor::KeepAnchor);
                m_editor->setTextCursor(select);
                m_editor->setFocus();
            });
            // A child added to a parent that is already visible stays hidden until shown.
            button->show();
            m_imageButtons.append(button);
        }
    }
}

void FullScreenEditorPage::placeSelectionMenu() {
    const QTextCursor cursor = m_editor->textCursor();
    // While finding, the menu would sit over the matches the user reads.
    if (!cursor.hasSelection() || m_findBar->isVisible()) {
        m_selectionMenu->hide();
        return;
    }
    // Moved on a copy, since setPosition without KeepAnchor drops the selection. selectionStart is
    // the smaller end, so the menu sits at the beginning whichever way the user dragged.
    QTextCursor start = cursor;
    start.setPosition(cursor.selectionStart());
    const QRect caret =
        m_editor->cursorRect(start).translated(m_editor->viewport()->mapTo(this, QPoint(0, 0)));
    m_selectionMenu->adjustSize();
    // std::clamp needs its upper bound to be no less than the lower one. On a page 300 wide with a
    // menu of 340 the bound becomes 0 instead of -40, and the menu starts at the left edge.
    const int x = std::clamp(caret.left(), 0, std::max(0, width() - m_selectionMenu->width()));
    int y = caret.top() - m_selectionMenu->height() - 6;
    // With the editor's top at 60, a caret at 70 and a menu 32 high, y would be 32 and cover the
    // bars above, so the menu goes below the caret line instead.
    if (y < m_editor->geometry().top()) {
        y = caret.bottom() + 6;
    }
    m_selectionMenu->move(x, y);
    m_selectionMenu->show();
    m_selectionMenu->raise();
}

// Compares the pointer with each menu's own state, so a menu hears of entering and leaving once
// per crossing and not on each move.
void FullScreenEditorPage::onPointerMoved(QPoint viewportPosition) {
    const QPoint at = m_editor->viewport()->mapTo(this, viewportPosition);
    for (HoverMenu* menu : std::as_const(m_hoverMenus)) {
        const bool inside = menu->target().contains(at);
        if (inside && !menu->isOverTarget()) {
            menu->targetEntered();
        } else if (!inside && menu->isOverTarget()) {
            menu->targetLeft();
        }
    }
}

// No further moves arrive once the pointer is outside the viewport, so a menu still marked as
// hovered is told here.
void FullScreenEditorPage::onPointerLeft() {
    for (HoverMenu* menu : std::as_const(m_hoverMenus)) {
        if (menu->isOverTarget()) {
            menu->targetLeft();
        }
    }
}

bool FullScreenEditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_drawerScrim && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A press that the sidebar's widgets ignore travels up to the scrim, its parent; this test
        // keeps it from closing the drawer.
        if (!m_sidebar->geometry().contains(press->position().toPoint())) {
            closeDrawer();
            return true;
        }
    }
    return ZunoWidget::eventFilter(watched, event);
}

void FullScreenEditorPage::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    if (isDrawerOpen()) {
        openDrawer();
    }
    scheduleOverlays();
}

void FullScreenEditorPage::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_count->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_count, colors.onSurfaceVariant);
    m_drawerButton->setToolTip(texts.buildingBlocks());
    // The cast holds because the constructor stores a ZunoIconButton in this QWidget pointer.
    static_cast<ZunoIconButton*>(m_drawerButton)->setIconColor(colors.onSurface);

    // Text shows in the inverted surface colour, as through an inverting filter, pictures as they are.
    const QColor ink = inverted(colors.surface);
    // Starts from the editor's present palette so that roles not set here keep their colours. The
    // transparent base lets the page behind show through.
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Highlight, withOpacity(ink, 0.3));
    palette.setColor(QPalette::HighlightedText, ink);
    m_editor->setPalette(palette);
    QFont font = ZunoContextExtension::font(this, text.bodyMedium.withSize(kTextSize));
    // The default font lies under the character formats, so a theme change restyles the text
    // without overwriting the user's formatting.
    m_editor->document()->setDefaultFont(font);

    m_selectionMenu->setStyleSheet(
        QStringLiteral("#editorSelectionMenu { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       " QToolButton { color: %3; padding: 4px 8px; }")
            .arg(colors.surfaceVariant.name(), colors.outlineVariant.name(), colors.onSurface.name()));
    // Fills in the count that the constructor could not show before the page had its texts, and
    // places the overlays anew for the changed font.
    onDocumentChanged();
    ZunoWidget::applyTheme();
}
