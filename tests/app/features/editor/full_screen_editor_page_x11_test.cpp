// The full-screen editor on the X server: the real text-tool dialogs over the chat engine and the local
// gateway, the building blocks drawer over a real box, hover menus on the fake clock, and screenshots.

#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/editor/pages/full_screen_editor_page.h"
#include "features/editor/widgets/building_block_item.h"
#include "features/editor/widgets/building_blocks_sidebar.h"
#include "features/editor/widgets/editor_find_bar.h"
#include "features/editor/widgets/editor_text_edit.h"
#include "features/editor/widgets/hover_menu.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

#include "core/errors/detached_task.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/persona_storage_service.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "app/shared/toast_watch.h"
#include "support/click_shown.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"
#include "support/theme_screenshots.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QWindow>

namespace {

/// The contrast of what `widget` draws in `region` with the ground of the region.
double inkContrast(QWidget* widget, const QRect& region) {
    // The region is in the widget's own coordinates, because the picture is taken of that widget
    // alone.
    return TextContrast::inBox(widget->grab().toImage(), region);
}

// Gives each test a new page in a shown window of 800 × 1000. The page works on the home cubit and
// the clock that the base fixture provides, so tests can prepare the answers of the text tools and
// move time on by hand.
class FullScreenEditorTest : public HomeCubitFixture {
protected:
    FullScreenEditorTest() {
        // The dialog history is shared by the whole process. It is cleared here and again at the
        // end, so a test that counts dialogs starts from zero.
        Dialogs::clearHistory();
        m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        m_blocksStorage = std::make_shared<BuildingBlocksStorageService>(locator, clock);
        m_blocks = std::make_shared<BuildingBlocksCubit>(m_blocksStorage);
        // Without margins the page fills the window, which lets tests compare the toolbar's and
        // the drawer's edges with those of the root.
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        FullScreenEditorPage::Dependencies dependencies;
        dependencies.home = cubit;
        dependencies.personas = m_personas;
        dependencies.blocks = m_blocks;
        dependencies.clock = &clock;
        m_page = m_harness.add(new FullScreenEditorPage(dependencies));
        m_harness.root->show();
        // Mouse and key events sent through the window need it to be on screen. This is an EXPECT
        // because a constructor cannot use ASSERT, which returns from the function it stands in.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_harness.root.get()));
        settleEvents();
    }
    ~FullScreenEditorTest() override {
        // The toast watch goes first because it was made over the root. The root follows while the
        // cubits and the clock still exist, and settling then handles the events that its removal
        // leaves behind.
        m_toasts.reset();
        m_harness.root.reset();
        settleEvents();
        Dialogs::clearHistory();
    }

    // The editor's live document, not a copy: edits made through it show in the page at once.
    QTextDocument& document() { return *m_page->editor()->document(); }

    /// Puts `text` into the document as the user would type it, the caret at its end.
    void type(const QString& text) {
        m_page->editor()->setFocus();
        // The text goes in as one insertion at the caret and would replace a selection. No key
        // events are sent, so tests about focus or about how typing is undone press keys on the
        // window instead.
        m_page->editor()->insertPlainText(text);
        settleEvents();
    }

    void select(int anchor, int position) {
        // The editor hands out a copy of its cursor, so the change takes effect only once the copy
        // is set back. An anchor behind the position selects from right to left, and equal values
        // leave a caret.
        QTextCursor cursor = m_page->editor()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        m_page->editor()->setTextCursor(cursor);
        settleEvents();
    }

    // The first match in any letter case. A test whose word occurs twice has to search for a
    // longer text, as with "lazy cat" below.
    int positionOf(const QString& text) { return document().find(text).selectionStart(); }

    // Looks under the root rather than the page and gives null when no tool dialog is there, so
    // the same call checks that one has opened and that it has gone.
    TextToolDialog* shownDialog() const { return m_harness.root->findChild<TextToolDialog*>(); }

    void selectPersona() {
        // Adding is awaited so that the new persona is already the last one in the state when the
        // next line selects it.
        awaitTask(m_personas->addPersona(QStringLiteral("Ada"), QStringLiteral("Terse engineer"), {}));
        m_personas->selectPersona(m_personas->state().personas.last());
        settleEvents();
    }

    void resize(int width, int height) {
        m_harness.root->resize(width, height);
        settleEvents();
    }

    /// Checks what every screenshot must show: the whole count, whole toolbar items and readable text.
    void expectReadable(const QString& shot) {
        QLabel* count = m_page->countLabel();
        // A label narrower than its text's advance would show only part of the count, which is
        // most likely at the narrow width.
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()))
            << shot.toStdString() << ": the count is cut";
        EXPECT_GE(inkContrast(count, count->rect()), 3.0)
            << shot.toStdString() << ": the count has no contrast";
        // The toolbar stays hidden until a caret is placed, so the blank page has no items to
        // measure.
        if (m_page->toolbar()->isVisible()) {
            for (QToolButton* item : m_page->toolbar()->items()) {
                // An item below its size hint has been squeezed by the layout and cuts its
                // caption.
                EXPECT_GE(item->width(), item->sizeHint().width())
                    << shot.toStdString() << ": " << item->objectName().toStdString() << " is clipped";
                EXPECT_FALSE(item->text().isEmpty() && item->icon().isNull())
                    << item->objectName().toStdString();
            }
        }
        const QTextBlock first = document().firstBlock();
        // An empty first paragraph has no ink to measure, so the check would fail on a page that
        // is merely blank.
        if (!first.text().isEmpty()) {
            const QRect line = m_page->editor()->cursorRect(QTextCursor(first));
            // The cursor's rectangle is only as wide as a caret. Its top and height are kept and
            // the width is stretched over the viewport, so the region holds the whole first line.
            const QRect region(0, line.top(), m_page->editor()->viewport()->width(), line.height());
            EXPECT_GE(inkContrast(m_page->editor()->viewport(), region), 4.5)
                << shot.toStdString() << ": the text has no contrast with its background";
        }
        const QTextCursor current = m_page->findBar()->currentMatch();
        // A hidden bar or a search without a match has nothing to check here.
        if (m_page->findBar()->isVisible() && !current.isNull()) {
            QWidget* viewport = m_page->editor()->viewport();
            const QRect match = matchBox(current);
            EXPECT_GE(inkContrast(viewport, match), TextContrast::kLeast)
                << shot.toStdString() << ": the current match is hard to read";
            // The match is known in the viewport's coordinates and the bar in its own, so both are
            // mapped to the page before they are compared.
            const QRect matchInPage(viewport->mapTo(m_page, match.topLeft()), match.size());
            const QWidget* bar = m_page->findBar();
            const QRect barInPage(bar->mapTo(m_page, QPoint()), bar->size());
            EXPECT_FALSE(barInPage.intersects(matchInPage))
                << shot.toStdString() << ": the bar covers the match";
            // The current match is also the editor's selection, so the floating menu can be open
            // at the same time. It then has to keep clear of both the match and the bar.
            if (const QWidget* menu = m_page->selectionMenu(); menu->isVisible()) {
                EXPECT_FALSE(menu->geometry().intersects(matchInPage))
                    << shot.toStdString() << ": the selection menu covers the match";
                EXPECT_FALSE(menu->geometry().intersects(barInPage))
                    << shot.toStdString() << ": the selection menu covers the find bar";
            }
        }
    }

    /// Where `match` shows in the editor's viewport.
    QRect matchBox(const QTextCursor& match) const {
        // Setting a position without keeping the anchor makes each copy a bare caret, one at
        // either end of the match. Their two rectangles joined span a match that lies on one line.
        QTextCursor start = match;
        start.setPosition(match.selectionStart());
        QTextCursor end = match;
        end.setPosition(match.selectionEnd());
        return m_page->editor()->cursorRect(start).united(m_page->editor()->cursorRect(end));
    }

    /// The ground a match's text is drawn on, as the user sees it.
    QColor matchGround(const QTextCursor& match) const {
        // Measures the drawn pixels, so a mark painted behind the text counts whether it comes
        // from the selection or from an extra selection.
        return TextContrast::ground(m_page->editor()->viewport()->grab().toImage(), matchBox(match));
    }

    /// Saves the window in both themes at 800 × 1000 and 480 wide, checking each.
    void snapEverywhere(const QString& name) {
        for (const QSize size : {QSize(800, 1000), QSize(480, 1000)}) {
            resize(size.width(), size.height());
            // The suffix keeps the narrow pictures from taking the names of the wide ones.
            const QString shot = name + (size.width() == 480 ? QStringLiteral("_narrow") : QString());
            snapInBothThemes(m_harness.root.get(), m_harness.themeScope, shot, [&] { expectReadable(shot); });
        }
        // Goes back to the starting size, so the steps after a screenshot run at the same width as
        // those before it.
        resize(800, 1000);
    }

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<BuildingBlocksStorageService> m_blocksStorage;
    std::shared_ptr<BuildingBlocksCubit> m_blocks;
    // Has to be declared before the toast watch, whose initializer uses its root; members are set
    // up in the order they are declared.
    KitHarness m_harness{{800, 1000}};
    std::unique_ptr<ToastWatch> m_toasts = std::make_unique<ToastWatch>(m_harness.root.get(), clock);
    // Not owned here: the page is part of the widget tree under the root and goes away with it, so
    // the pointer must not be used after the root is reset.
    FullScreenEditorPage* m_page = nullptr;
};

TEST_F(FullScreenEditorTest, OpensBlankWithoutSelectionAndCountsAsTheUserTypes) {
    // A blank document still has one empty paragraph, and each paragraph adds one to the
    // characters: 0 + 1 = 1.
    EXPECT_EQ(m_page->countLabel()->text(), QStringLiteral("0 words • 1 chars"));
    EXPECT_FALSE(m_page->hasSelection());
    EXPECT_FALSE(m_page->toolbar()->isVisible()) << "no caret placed yet";
    snapEverywhere(QStringLiteral("editor_empty"));

    type(QStringLiteral("ab"));
    // The break goes in through a copy of the cursor. The editor's own caret stands at the same
    // place and is pushed on by it, so the next text lands in the second paragraph.
    m_page->editor()->textCursor().insertBlock();
    type(QStringLiteral("cd"));
    // Two paragraphs of two letters, each with its one extra: 3 + 3 = 6.
    EXPECT_EQ(m_page->countLabel()->text(), QStringLiteral("2 words • 6 chars"));
    EXPECT_TRUE(m_page->toolbar()->isVisible()) << "the toolbar follows the caret";
    const int toolbarTop = m_page->toolbar()->mapTo(m_harness.root.get(), QPoint()).y();
    EXPECT_EQ(toolbarTop + m_page->toolbar()->height(), m_harness.root->height()) << "along the bottom edge";
    EXPECT_EQ(m_page->findChild<QWidget*>(QStringLiteral("editorFooter"))->height(),
              FullScreenEditorPage::kFooterHeight);
}

TEST_F(FullScreenEditorTest, FormatsHeadingsListsLinksHighlightsCodeAndPictures) {
    EditorTextEdit* editor = m_page->editor();
    type(QStringLiteral("A heading"));
    EditorToolbar::setBlockType(editor, 1);
    // Empty formats start the paragraph afresh. A plain break would carry the heading's block and
    // character formats over to it.
    editor->textCursor().insertBlock(QTextBlockFormat(), QTextCharFormat());
    EditorToolbar::setBlockType(editor, 0);
    type(QStringLiteral("Plain words with a link and highlighted and code."));
    select(positionOf(QStringLiteral("link")), positionOf(QStringLiteral("link")) + 4);
    EditorToolbar::setLink(editor, QStringLiteral("https://example.com"));
    select(positionOf(QStringLiteral("highlighted")), positionOf(QStringLiteral("highlighted")) + 11);
    m_page->toggleHighlight();
    select(positionOf(QStringLiteral("code")), positionOf(QStringLiteral("code")) + 4);
    // The code format is applied with the toolbar's own button, while the link and the highlight
    // go through direct calls, so both ways into the formatting are used.
    clickShown(m_page->findChild<QToolButton*>(QStringLiteral("codeItem")));
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    // Puts the editor's caret at the end without a selection. Otherwise the word "code" would stay
    // selected while the list is built.
    editor->setTextCursor(end);
    end.insertBlock();
    end.insertText(QStringLiteral("first item"));
    // The list toggle works on the editor's cursor, not on this copy, so the editor must be moved
    // into the new paragraph first.
    editor->setTextCursor(end);
    EditorToolbar::toggleList(editor, false);
    // This plain break takes over the block format, which makes the next paragraph an item of the
    // same list. The break before the picture uses empty formats to leave the list.
    end.insertBlock();
    end.insertText(QStringLiteral("second item"));
    end.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x7d, 0x32));
    // The image is stored under its name before the text refers to it, so the picture can be drawn
    // as soon as it is inserted.
    document().addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), picture);
    end.insertImage(QStringLiteral("picture"));
    settleEvents();

    const QTextBlock heading = document().firstBlock();
    EXPECT_EQ(heading.blockFormat().headingLevel(), 1);
    QTextCursor inHeading(heading);
    inHeading.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(inHeading.charFormat().property(QTextFormat::FontPixelSize).toInt(), 30);
    EXPECT_EQ(inHeading.charFormat().fontWeight(), EditorToolbar::kHeadingWeight);
    QTextCursor inLink(&document());
    // A cursor reports the format of the character before it. At the very start of "link" that
    // would be the plain blank in front, so the checks step one character in.
    inLink.setPosition(positionOf(QStringLiteral("link")) + 1);
    EXPECT_EQ(inLink.charFormat().anchorHref(), QStringLiteral("https://example.com"));
    QTextCursor inHighlight(&document());
    inHighlight.setPosition(positionOf(QStringLiteral("highlighted")) + 1);
    EXPECT_EQ(inHighlight.charFormat().background().color(), FullScreenEditorPage::kHighlightColor);
    QTextCursor inCode(&document());
    inCode.setPosition(positionOf(QStringLiteral("code")) + 1);
    EXPECT_TRUE(inCode.charFormat().fontFamilies().toStringList().contains(QStringLiteral("Courier")));
    EXPECT_NE(document().findBlock(positionOf(QStringLiteral("second item"))).textList(), nullptr);

    // The document holds one picture, so exactly one menu button is expected for it.
    ASSERT_EQ(m_page->imageMenuButtons().size(), 1);
    QToolButton* imageMenu = m_page->imageMenuButtons().front();
    EXPECT_EQ(imageMenu->text(), QStringLiteral("⭐️ Image Menu"));
    EXPECT_GE(imageMenu->width(), imageMenu->sizeHint().width());
    // By paragraph, with one extra each: 9 + 1, 49 + 1, 10 + 1 and 11 + 1 make 83, and the
    // picture's paragraph brings it to 84. The words are 2 + 9 + 2 + 2 = 15.
    EXPECT_EQ(m_page->countLabel()->text(), QStringLiteral("15 words • 84 chars"))
        << "the picture adds only its blank";

    m_page->toggleHighlight();  // the caret's highlight goes off again
    // Makes just "high" bold, so the highlighted word has two character formats. Taking the
    // highlight off the whole word must then clear the background in both parts without levelling
    // out the weight.
    select(positionOf(QStringLiteral("highlighted")), positionOf(QStringLiteral("highlighted")) + 4);
    clickShown(m_page->findChild<QToolButton*>(QStringLiteral("boldItem")));
    select(positionOf(QStringLiteral("highlighted")), positionOf(QStringLiteral("highlighted")) + 11);
    m_page->toggleHighlight();
    inHighlight.setPosition(positionOf(QStringLiteral("highlighted")) + 1);
    EXPECT_FALSE(inHighlight.charFormat().hasProperty(QTextFormat::BackgroundBrush)) << "toggled off";
    EXPECT_EQ(inHighlight.charFormat().fontWeight(), EditorToolbar::kHeadingWeight)
        << "the bold part stays bold";
    // Eight characters in, the cursor reads a letter of "lighted", the part that was not made
    // bold.
    inHighlight.setPosition(positionOf(QStringLiteral("highlighted")) + 8);
    EXPECT_FALSE(inHighlight.charFormat().hasProperty(QTextFormat::BackgroundBrush));
    // The word is still selected, so this puts the highlight back for the screenshots. Collapsing
    // the selection after it keeps the floating menu out of them.
    m_page->toggleHighlight();
    select(0, 0);
    snapEverywhere(QStringLiteral("editor_formatted"));
}

TEST_F(FullScreenEditorTest, ASelectionShowsTheToolbarAndTheFloatingMenuWhoseItemsWork) {
    type(QStringLiteral("Copy these words please"));
    select(positionOf(QStringLiteral("these")), positionOf(QStringLiteral("these")) + 11);
    QWidget* menu = m_page->selectionMenu();
    ASSERT_TRUE(menu->isVisible());
    const QRect caret = m_page->editor()->cursorRect();
    const QRect line(m_page->editor()->viewport()->mapTo(m_page, caret.topLeft()), caret.size());
    // The strip has the line's height but the page's full width, so the menu may not touch the
    // line at any point, not just at the caret.
    EXPECT_FALSE(menu->geometry().intersects(QRect(0, line.top(), m_page->width(), line.height())))
        << "beside the selected line, not over it";
    snapEverywhere(QStringLiteral("editor_selection"));

    clickShown(menu->findChild<QToolButton*>(QStringLiteral("copyMenuItem")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("these words"));
    EXPECT_FALSE(menu->isVisible()) << "copy closes the menu";
    // Copying closed the menu, and a new selection brings it back for the next item. The same is
    // done before pasting and before selecting all.
    select(positionOf(QStringLiteral("please")), positionOf(QStringLiteral("please")) + 6);
    clickShown(menu->findChild<QToolButton*>(QStringLiteral("cutMenuItem")));
    EXPECT_EQ(document().toPlainText(), QStringLiteral("Copy these words "));
    select(0, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral(">> "));
    select(0, 4);
    clickShown(menu->findChild<QToolButton*>(QStringLiteral("pasteMenuItem")));
    // "Copy" is replaced by ">> ", and the blank that followed "Copy" stays, which gives two
    // blanks in a row.
    EXPECT_EQ(document().toPlainText(), QStringLiteral(">>  these words "));
    select(0, 2);
    clickShown(menu->findChild<QToolButton*>(QStringLiteral("selectAllMenuItem")));
    EXPECT_EQ(m_page->getSelectedText(), QStringLiteral(">>  these words "));
}

TEST_F(FullScreenEditorTest, TheToolsOpenOnTheSelectionAndUseThisReplacesIt) {
    // Puts text on the page first, so it is the lack of a selection that keeps the dialog closed
    // and not an empty document.
    m_page->insertBlockContent(QStringLiteral("Nothing selected yet"));
    m_page->openTool(EditorToolbar::Tool::improve);
    settleEvents();
    EXPECT_EQ(shownDialog(), nullptr) << "no selection opens nothing";

    document().clear();
    type(QStringLiteral("Keep this sentence short."));
    const int from = positionOf(QStringLiteral("this"));
    select(from + 13, from);  // "this sentence", right to left
    // This tool needs a persona as well as a selection. With none chosen it answers with a toast
    // and opens no dialog.
    m_page->openTool(EditorToolbar::Tool::humanize);
    settleEvents();
    EXPECT_EQ(shownDialog(), nullptr);
    ASSERT_TRUE(m_toasts->current());
    EXPECT_EQ(m_toasts->current()->message, QStringLiteral("Please select a persona first"));
    m_toasts->dismiss();

    selectPersona();
    EXPECT_EQ(FullScreenEditorPage::personasFromExtra(QVariant::fromValue(m_personas)), m_personas)
        << "the chat screen hands its persona holder on as the route's extra";
    EXPECT_EQ(FullScreenEditorPage::personasFromExtra(QVariant()), nullptr);
    for (const char* item : {"improveItem", "summarizeItem", "shortenItem", "humanizeItem", "checkItem"}) {
        // Selects anew for each tool, again from right to left: the dialog's field must still show
        // the words in reading order.
        select(from + 13, from);
        clickShown(m_page->toolbar()->findChild<QToolButton*>(QString::fromLatin1(item)));
        TextToolDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr) << item;
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("this sentence")) << item;
        clickShown(dialog->findChild<QWidget*>(QStringLiteral("textToolCloseButton")));
        EXPECT_EQ(shownDialog(), nullptr) << item;
    }

    select(from + 13, from);
    m_page->openTool(EditorToolbar::Tool::improve);
    settleEvents();
    TextToolDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    snapInBothThemes(m_harness.root.get(), m_harness.themeScope, QStringLiteral("editor_dialog"), [] {});
    // The answer is prepared before Run is pressed, so it is ready when the request arrives.
    answerWith(QStringLiteral("that line"));
    clickShown(dialog->runButton());
    // The answer arrives asynchronously. The cubit's loading flag tells when it is finished, with
    // ten seconds as the limit.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !cubit->state().isTextEnhancementLoading; }, 10000));
    settleEvents();
    // Shows that the selected words really went into the request, since the prepared answer would
    // come back whatever was sent.
    EXPECT_TRUE(lastRequestMessages().last().contains(QStringLiteral("this sentence")));
    clickShown(dialog->useThisButton());
    EXPECT_EQ(shownDialog(), nullptr);
    // The dialog had the focus in between, yet the result must replace the range selected before
    // it opened and leave the words around it alone.
    EXPECT_EQ(document().toPlainText(), QStringLiteral("Keep that line short."));
}

TEST_F(FullScreenEditorTest, AResultWithoutASelectionIsDroppedAndALineBreakMakesParagraphs) {
    type(QStringLiteral("one two three"));
    // Selects "two". The line feed in the replacement splits the paragraph, so "one " keeps the
    // first half and " three" follows the second.
    select(4, 7);
    m_page->replaceSelection(QStringLiteral("2a\n2b"));
    QStringList blocks;
    for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
        blocks.append(block.text());
    }
    EXPECT_EQ(blocks, (QStringList{QStringLiteral("one 2a"), QStringLiteral("2b three")}));
    // With a caret there is no range to replace, so the text must be dropped and not inserted at
    // that place.
    select(2, 2);
    m_page->replaceSelection(QStringLiteral("dropped"));
    EXPECT_FALSE(document().toPlainText().contains(QStringLiteral("dropped"))) << "a caret replaces nothing";
}

TEST_F(FullScreenEditorTest, TheDrawerInsertsAtTheCaretOrAtTheEndAndStaysOpen) {
    awaitTask(m_blocks->addBlock(QStringLiteral("Saved line one\nline two")));
    // No test step has put the focus in the editor yet, so the page has no caret to insert at.
    m_page->insertBlockContent(QStringLiteral("appended"));
    EXPECT_EQ(document().lastBlock().text(), QStringLiteral("appended")) << "no caret: a new last paragraph";
    EXPECT_FALSE(m_page->hasSelection());

    clickShown(m_page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
    ASSERT_TRUE(m_page->isDrawerOpen());
    EXPECT_EQ(m_page->sidebar()->width(), BuildingBlocksSidebar::kWidth);
    // The drawer's left edge plus its width must equal the window's width, which holds only when
    // it is fully slid in.
    EXPECT_EQ(m_page->sidebar()->mapTo(m_harness.root.get(), QPoint()).x() + BuildingBlocksSidebar::kWidth,
              m_harness.root->width())
        << "at the end edge";
    snapInBothThemes(m_harness.root.get(), m_harness.themeScope, QStringLiteral("editor_with_drawer"),
                     [this] {
                         auto* shown = m_page->sidebar()->findChild<BuildingBlockItem*>();
                         // An ASSERT inside a lambda leaves just the lambda, so the item is looked
                         // up and checked again after the screenshots.
                         ASSERT_NE(shown, nullptr);
                         EXPECT_GE(inkContrast(shown, shown->rect()), 4.5) << "the block reads on the drawer";
                     });
    BuildingBlockItem* item = m_page->sidebar()->findChild<BuildingBlockItem*>();
    ASSERT_NE(item, nullptr);

    // Puts the caret inside "appended", behind "ap". The block must go in there and split the
    // word, not be added at the end.
    select(positionOf(QStringLiteral("pended")), positionOf(QStringLiteral("pended")));
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, item->height() - 8));
    settleEvents();
    // The saved line feed arrives as a line separator, so the two lines stay in one paragraph
    // together with the halves of "appended".
    EXPECT_EQ(document().lastBlock().text(),
              QStringLiteral("apSaved line one") + QChar::LineSeparator + QStringLiteral("line twopended"));
    EXPECT_TRUE(m_page->isDrawerOpen()) << "the drawer stays open";
    clickShown(m_page->sidebar()->findChild<QWidget*>(QStringLiteral("closeBuildingBlocksButton")));
    EXPECT_FALSE(m_page->isDrawerOpen());
}

// Closing the drawer or keeping the text from the leave dialog hands the keyboard back to the text: a
// Space typed next goes into it, instead of pressing Back (which asks to discard the text) or the drawer's
// button.
TEST_F(FullScreenEditorTest, AfterTheDrawerOrKeepEditingTheNextKeysGoIntoTheText) {
    // Keys are sent to the window, which passes them to whatever has the focus. Sent straight to
    // the editor they would arrive there even if a button held the focus.
    QWindow* window = m_harness.root->windowHandle();
    const auto openDrawer = [this] {
        clickShown(m_page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
        ASSERT_TRUE(m_page->isDrawerOpen());
    };
    // A way to leave the text and come back to it. The name is there for the failure messages.
    struct Road {
        const char* name;
        std::function<void()> goAndComeBack;
    };
    // The lambdas hold references to the window and to openDrawer, so the list may not outlive
    // this test's locals.
    const QList<Road> roads{
        {"drawerClosedWithItsCross",
         [&] {
             openDrawer();
             clickShown(m_page->sidebar()->findChild<QWidget*>(QStringLiteral("closeBuildingBlocksButton")));
         }},
        {"drawerClosedWithEscape",
         [&] {
             openDrawer();
             QTest::keyClick(window, Qt::Key_Escape);
             settleEvents();
         }},
        {"keepEditing",
         [&] {
             clickShown(m_page->findChild<QWidget*>(QStringLiteral("appBarBack")));
             auto* dialog = m_harness.root->findChild<ZunoAlertDialog*>(QStringLiteral("discardTextDialog"));
             ASSERT_NE(dialog, nullptr);
             clickShown(dialog->actionButton(QStringLiteral("keep")));
         }},
    };
    type(QStringLiteral("Draft"));
    QString expected = QStringLiteral("Draft");
    for (const Road& road : roads) {
        road.goAndComeBack();
        ASSERT_FALSE(m_page->isDrawerOpen()) << road.name;
        // Counted after the return, because the leave dialog of the last road adds an entry of its
        // own. From here on the number may not change.
        const qsizetype asked = Dialogs::history().size();
        // The blank comes first, since Space is the key that would press a focused button. A byte
        // array is walked without the closing zero that a bare string literal would add as a sixth
        // key.
        for (const char key : QByteArrayLiteral(" more")) {
            QTest::keyClick(window, key);
        }
        settleEvents();
        // The text grows with each road, so the comparison also shows that keys go in at the end
        // and that nothing typed earlier was lost.
        expected += QStringLiteral(" more");
        EXPECT_EQ(document().toPlainText(), expected) << road.name;
        EXPECT_EQ(Dialogs::history().size(), asked) << road.name << ": a key pressed a button";
        EXPECT_EQ(m_harness.root->findChild<ZunoAlertDialog*>(QStringLiteral("discardTextDialog")), nullptr)
            << road.name;
    }
}

// Ctrl+Z takes back one thing at a time: the typing after a block, then the block, then the typing before.
TEST_F(FullScreenEditorTest, UndoTakesBackTheTypingAndTheInsertedBlockOneAtATime) {
    awaitTask(m_blocks->addBlock(QStringLiteral("Saved")));
    QWindow* window = m_harness.root->windowHandle();
    // Presses real keys one by one, because the test is about how the editor groups single
    // keystrokes into undo steps.
    const auto typeKeys = [window](const QByteArray& keys) {
        for (const char key : keys) {
            QTest::keyClick(window, key);
        }
        settleEvents();
    };
    m_page->editor()->setFocus();
    typeKeys("Hello ");
    clickShown(m_page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
    BuildingBlockItem* item = m_page->sidebar()->findChild<BuildingBlockItem*>();
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, item->height() - 8));
    // Closing the drawer returns the focus to the text; without that the keys typed next would not
    // reach the editor.
    clickShown(m_page->sidebar()->findChild<QWidget*>(QStringLiteral("closeBuildingBlocksButton")));
    typeKeys(" world");
    ASSERT_EQ(document().toPlainText(), QStringLiteral("Hello Saved world"));

    // The text expected after each undo, starting from "Hello Saved world": first " world" goes,
    // then the block, then "Hello ". The typing on either side must not merge with the block into
    // one step.
    const QStringList steps{QStringLiteral("Hello Saved"), QStringLiteral("Hello "), QString()};
    for (const QString& expected : steps) {
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        settleEvents();
        EXPECT_EQ(document().toPlainText(), expected);
    }
}

TEST_F(FullScreenEditorTest, PastesTextFormattingAndPicturesButLoadsNothingByAddress) {
    QTemporaryDir files;
    QImage onDisk(20, 20, QImage::Format_RGB32);
    onDisk.fill(Qt::red);
    const QString path = files.filePath(QStringLiteral("on_disk.png"));
    // The file has to exist and be readable. Otherwise the later check for a missing picture would
    // pass simply because there was nothing to load.
    ASSERT_TRUE(onDisk.save(path));
    const QUrl address = QUrl::fromLocalFile(path);

    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<p><b>Bold</b> words <img src=\"%1\"></p>").arg(address.toString()));
    // The clipboard takes ownership of the data, so it is created with new and not deleted here.
    QGuiApplication::clipboard()->setMimeData(rich);
    m_page->editor()->setFocus();
    m_page->editor()->paste();
    settleEvents();
    EXPECT_TRUE(document().toPlainText().contains(QStringLiteral("Bold words")));
    QTextCursor inBold(&document());
    inBold.setPosition(positionOf(QStringLiteral("Bold")) + 1);
    EXPECT_GT(inBold.charFormat().fontWeight(), QFont::Normal) << "the formatting comes along";
    EXPECT_FALSE(document().resource(QTextDocument::ImageResource, address).isValid())
        << "the picture's file is never read";

    auto* picture = new QMimeData;
    QImage pasted(30, 20, QImage::Format_RGB32);
    pasted.fill(Qt::blue);
    // This one carries the pixels themselves and no address, so it can be taken in without reading
    // anything.
    picture->setImageData(pasted);
    QGuiApplication::clipboard()->setMimeData(picture);
    m_page->editor()->paste();
    settleEvents();
    // The picture gets a name with a number, and the first is 1 even though the HTML pasted before
    // had a picture too. Its 30 × 20 differs from the 20 × 20 on disk, so the two cannot be
    // mistaken for each other.
    EXPECT_EQ(document()
                  .resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted-picture-1")))
                  .value<QImage>()
                  .size(),
              pasted.size())
        << "a copied picture comes in";
}

TEST_F(FullScreenEditorTest, FindsStepsAndReplacesAndSaysWhenThereIsNoResult) {
    type(QStringLiteral("cat and Cat and cat"));
    QTest::keyClick(m_page->editor(), Qt::Key_F, Qt::ControlModifier);
    settleEvents();
    EditorFindBar* bar = m_page->findBar();
    ASSERT_TRUE(bar->isVisible());
    // Ctrl+F opens the bar for finding alone; the replace field appears with Ctrl+H further down.
    EXPECT_FALSE(bar->replaceField()->isVisible());
    EXPECT_EQ(bar->findField()->placeholderText(), QStringLiteral("Find"));
    QTest::keyClicks(bar->findField(), QStringLiteral("cat"));
    settleEvents();
    EXPECT_EQ(bar->matchCount(), 3) << "in any case";
    EXPECT_EQ(m_page->editor()->textCursor().selectionStart(), 0) << "the first match is selected";
    EXPECT_EQ(bar->resultText(), QStringLiteral("1/3"));
    // The matches start at 0, 8 and 16. Two steps forward and one back end at 8, the second of
    // three.
    bar->nextMatch();
    EXPECT_EQ(m_page->editor()->textCursor().selectionStart(), 8);
    bar->nextMatch();
    EXPECT_EQ(m_page->editor()->textCursor().selectionStart(), 16);
    bar->previousMatch();
    EXPECT_EQ(m_page->editor()->textCursor().selectionStart(), 8);
    EXPECT_EQ(bar->resultText(), QStringLiteral("2/3"));
    // Pins both the captions and the order in which the buttons are found.
    QStringList tips;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        tips.append(button->toolTip());
    }
    EXPECT_EQ(tips, (QStringList{QStringLiteral("Previous match"), QStringLiteral("Next match"),
                                 QStringLiteral("Close"), QStringLiteral("Replace"),
                                 QStringLiteral("Replace all")}));

    QTest::keyClick(m_page->editor(), Qt::Key_H, Qt::ControlModifier);
    settleEvents();
    ASSERT_TRUE(bar->replaceField()->isVisible());
    EXPECT_EQ(bar->replaceField()->placeholderText(), QStringLiteral("Replace"));
    bar->findField()->setText(QStringLiteral("cat"));
    bar->replaceField()->setText(QStringLiteral("dog"));
    settleEvents();
    snapEverywhere(QStringLiteral("editor_find_replace"));
    // Replaces "Cat" as well, because replacing uses the same matches as finding, which ignore
    // letter case.
    bar->replaceAll();
    EXPECT_EQ(document().toPlainText(), QStringLiteral("dog and dog and dog"));
    document().undo();
    EXPECT_EQ(document().toPlainText(), QStringLiteral("cat and Cat and cat")) << "one undo step";
    bar->findField()->setText(QStringLiteral("bird"));
    settleEvents();
    EXPECT_EQ(bar->resultText(), QStringLiteral("No result"));
    // The text is read from the label too, so the message is known to be shown and not just
    // computed.
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("findResult"))->text(), QStringLiteral("No result"));
}

// With two matches the current one is the bright one, Replace changes it, and a find text without a
// match leaves no mark behind.
TEST_F(FullScreenEditorTest, TheCurrentMatchIsTheBrightOneAndReplaceChangesIt) {
    type(QStringLiteral("The lazy dog and the lazy cat"));
    QTest::keyClick(m_page->editor(), Qt::Key_H, Qt::ControlModifier);
    settleEvents();
    EditorFindBar* bar = m_page->findBar();
    QTest::keyClicks(bar->findField(), QStringLiteral("lazy"));
    // Typing selected the first "lazy" at 4; this step makes the one at 21 current, so the current
    // match is not simply the first in the document.
    bar->nextMatch();
    settleEvents();
    ASSERT_EQ(bar->matchCount(), 2);
    EXPECT_EQ(bar->resultText(), QStringLiteral("2/2"));
    const QTextCursor current = bar->currentMatch();
    ASSERT_FALSE(current.isNull());
    EXPECT_EQ(current.selectionStart(), positionOf(QStringLiteral("lazy cat")));
    // A search from the start finds the first "lazy", which is the match that is not current.
    const QTextCursor other = document().find(QStringLiteral("lazy"));
    m_harness.inEachTheme([&](const QString& theme) {
        const QColor ground = TextContrast::ground(m_page->editor()->viewport()->grab().toImage(),
                                                   m_page->editor()->viewport()->rect());
        // Both marks are compared with the plain ground of the text, in each theme: the current
        // one must differ from it more than the other does.
        EXPECT_GT(TextContrast::ratio(matchGround(current), ground),
                  TextContrast::ratio(matchGround(other), ground))
            << "the current match stands out more than the other" << theme.toStdString();
        EXPECT_GE(inkContrast(m_page->editor()->viewport(), matchBox(current)), TextContrast::kLeast);
        EXPECT_GE(inkContrast(m_page->editor()->viewport(), matchBox(other)), TextContrast::kLeast);
    });
    snapEverywhere(QStringLiteral("editor_two_matches"));

    bar->replaceField()->setText(QStringLiteral("busy"));
    clickShown(bar->findChild<QToolButton*>(QStringLiteral("replaceButton")));
    // Only the second "lazy" changes, which shows that Replace works on the current match and not
    // on the first.
    EXPECT_EQ(document().toPlainText(), QStringLiteral("The lazy dog and the busy cat"));

    // After the replacement a single "z" is left, in the first "lazy". It becomes the current
    // match, so there is a mark that the next search has to remove.
    bar->findField()->setText(QStringLiteral("z"));
    settleEvents();
    EXPECT_EQ(bar->matchCount(), 1);
    bar->findField()->setText(QStringLiteral("zebra"));
    settleEvents();
    EXPECT_EQ(bar->resultText(), QStringLiteral("No result"));
    // A match can be marked by an extra selection and by the editor's own selection, so both have
    // to be gone.
    EXPECT_TRUE(m_page->editor()->extraSelections().isEmpty());
    EXPECT_FALSE(m_page->editor()->textCursor().hasSelection()) << "a mark stays on the old match";
    const QTextCursor z = document().find(QStringLiteral("z"));
    const QColor zGround = matchGround(z);
    // Compares the pixels as well: behind the old match there must be the same ground as in the
    // rest of the text.
    EXPECT_EQ(zGround, TextContrast::ground(m_page->editor()->viewport()->grab().toImage(),
                                            m_page->editor()->viewport()->rect()))
        << "the z of lazy is drawn on a mark";

    clickShown(bar->findChild<QToolButton*>(QStringLiteral("closeFindButton")));
    EXPECT_FALSE(bar->isVisible());
}

// A triple click takes the paragraph without its line break, so Use This keeps the paragraphs apart.
TEST_F(FullScreenEditorTest, ATripleClickTakesTheParagraphWithoutItsBreak) {
    type(QStringLiteral("A blunt first paragraph."));
    m_page->editor()->textCursor().insertBlock();
    type(QStringLiteral("The second one."));
    QWidget* viewport = m_page->editor()->viewport();
    // A point in the viewport, 20 pixels to the right of the first paragraph's start and at half
    // the line's height, so it hits the text of the first line.
    const QPoint inFirst =
        m_page->editor()->cursorRect(QTextCursor(document().firstBlock())).center() + QPoint(20, 0);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inFirst);
    // A click right after a double click at the same point makes the triple click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inFirst);
    settleEvents();
    EXPECT_EQ(m_page->getSelectedText(), QStringLiteral("A blunt first paragraph."));
    // A block's length includes its break. The text has 24 characters and the length is 25, so the
    // selection must end at 24; one further and the replacement would join the two paragraphs.
    EXPECT_EQ(m_page->editor()->textCursor().selectionEnd(),
              document().firstBlock().position() + document().firstBlock().length() - 1);

    answerWith(QStringLiteral("A sharper first paragraph."));
    clickShown(m_page->toolbar()->findChild<QToolButton*>(QStringLiteral("improveItem")));
    TextToolDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    clickShown(dialog->runButton());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !cubit->state().isTextEnhancementLoading; }, 10000));
    settleEvents();
    clickShown(dialog->useThisButton());
    QStringList blocks;
    for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
        blocks.append(block.text());
    }
    EXPECT_EQ(blocks,
              (QStringList{QStringLiteral("A sharper first paragraph."), QStringLiteral("The second one.")}));
}

// A tool pressed with only a caret says why nothing opens, in a toast clear of the item pressed.
TEST_F(FullScreenEditorTest, AToolWithNothingSelectedSaysWhy) {
    type(QStringLiteral("Words but no selection"));
    QToolButton* improve = m_page->toolbar()->findChild<QToolButton*>(QStringLiteral("improveItem"));
    ASSERT_TRUE(improve->isVisible());
    // Clicks the window at the item's centre, so the press goes to whatever lies on top there, as
    // it would for a user.
    QTest::mouseClick(m_harness.root->windowHandle(), Qt::LeftButton, {},
                      improve->mapTo(m_harness.root.get(), improve->rect().center()));
    settleEvents();
    EXPECT_EQ(shownDialog(), nullptr);
    ASSERT_TRUE(m_toasts->current());
    EXPECT_EQ(m_toasts->current()->message, QStringLiteral("Select the text for this tool first"));
    const ZunoMessageToast* toast = m_harness.root->findChild<ZunoMessageToast*>();
    ASSERT_NE(toast, nullptr);
    const int margin = ZunoMessageToast::kOuterMargin;
    // The toast's widget is larger than its visible card by the outer margin on each side. That
    // margin is taken off, so only the card itself counts as covering the item.
    EXPECT_FALSE(toast->geometry()
                     .adjusted(margin, margin, -margin, -margin)
                     .intersects(QRect(improve->mapTo(m_harness.root.get(), QPoint()), improve->size())))
        << "the toast covers the item that was pressed";
    TestScreenshots::save(m_harness.root.get(), QStringLiteral("editor_tool_without_selection"));
}

TEST_F(FullScreenEditorTest, ALinkShowsOneHoverMenuThatGoesAHundredMillisecondsAfterThePointer) {
    type(QStringLiteral("Read the docs today"));
    select(positionOf(QStringLiteral("docs")), positionOf(QStringLiteral("docs")) + 4);
    EditorToolbar::setLink(m_page->editor(), QStringLiteral("https://example.com/docs"));
    select(0, 0);
    settleEvents();
    // One link in the text gives one hover menu object. Its card is a separate widget that exists
    // only while it is shown.
    ASSERT_EQ(m_page->hoverMenus().size(), 1);
    HoverMenu* menu = m_page->hoverMenus().front();
    QWidget* viewport = m_page->editor()->viewport();
    // The link's box is given in the page's coordinates and is mapped to the viewport here;
    // hover() maps its points on to the window.
    const QPoint onLink = viewport->mapFrom(m_page, menu->target().center());
    const QPoint away = onLink + QPoint(0, 200);
    // Counts the cards instead of asking whether one is shown, so a second card opened by mistake
    // would be noticed.
    const auto cards = [this] {
        return m_page->findChildren<QWidget*>(QStringLiteral("linkHoverMenu")).size();
    };
    // Through the window, as the X server reports the pointer; the menus' delays run on the fake clock.
    QWindow* window = m_harness.root->windowHandle();
    const auto hover = [&](QPoint at) {
        QTest::mouseMove(window, viewport->mapTo(m_harness.root.get(), at));
        settleEvents();
    };

    hover(onLink);
    settleEvents();
    ASSERT_EQ(cards(), 1);
    QWidget* card = menu->shownMenu();
    EXPECT_EQ(card->findChild<QLabel*>()->text(), QStringLiteral("Link: https://example.com/docs"));
    EXPECT_EQ(card->geometry().top(), menu->target().bottom() + 1) << "right below the link";
    EXPECT_EQ(card->geometry().left(), menu->target().left());
    EXPECT_LE(card->width(), HoverMenu::kMaxWidth);
    snapInBothThemes(m_harness.root.get(), m_harness.themeScope, QStringLiteral("editor_hover_menu"), [] {});

    hover(away);
    // Back after 50 of the 100 ms. The 100 ms that follow would let the first countdown run out,
    // so the card survives only if coming back stopped it.
    clock.advance(std::chrono::milliseconds(50));
    hover(onLink);
    clock.advance(std::chrono::milliseconds(100));
    settleEvents();
    EXPECT_EQ(cards(), 1) << "leaving and coming back shows one menu";

    hover(away);
    QEvent enter(QEvent::Enter);
    // The Enter event is sent straight to the card, standing in for the pointer moving onto it. It
    // has to stop the countdown that leaving the link began, which is why 200 ms later the card is
    // still there.
    QCoreApplication::sendEvent(menu->shownMenu(), &enter);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(cards(), 1) << "kept while the pointer is on the menu";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(menu->shownMenu(), &leave);
    // Checks both sides of the limit: at 99 ms the card is still shown, and one more millisecond
    // removes it.
    clock.advance(std::chrono::milliseconds(99));
    EXPECT_EQ(cards(), 1);
    clock.advance(std::chrono::milliseconds(1));
    settleEvents();
    EXPECT_EQ(cards(), 0) << "gone 100 ms after the pointer left";

    hover(onLink);
    settleEvents();
    ASSERT_EQ(cards(), 1);
    select(positionOf(QStringLiteral("docs")), positionOf(QStringLiteral("docs")) + 4);
    // An empty address removes the link. The card was open at that moment and must close with it,
    // without any countdown, and the menu pointer taken above is not used again after this.
    EditorToolbar::setLink(m_page->editor(), QString());
    settleEvents();
    EXPECT_TRUE(m_page->hoverMenus().isEmpty());
    EXPECT_EQ(cards(), 0) << "gone with the link";
}

TEST_F(FullScreenEditorTest, LeavingWithTextAsksFirstAndABlankDocumentLeavesAtOnce) {
    // Can be awaited because a blank page raises no question, so the task finishes without a
    // click.
    awaitTask(m_page->requestLeave());
    EXPECT_TRUE(Dialogs::history().isEmpty()) << "nothing to lose, nothing asked";

    type(QStringLiteral("Unsaved thoughts"));
    // Here the task waits for the dialog's answer. Awaiting it would block before the test could
    // press a button, so it is left running on its own.
    detach(m_page->requestLeave());
    settleEvents();
    auto* dialog = m_harness.root->findChild<ZunoAlertDialog*>(QStringLiteral("discardTextDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history().front().title, QStringLiteral("Discard your text?"));
    EXPECT_EQ(Dialogs::history().front().actions,
              (QStringList{QStringLiteral("keep"), QStringLiteral("discard")}));
    // Both captions must fit their buttons, so neither choice is cut off.
    EXPECT_TRUE(captionFits(*dialog->actionButton(QStringLiteral("keep"))));
    EXPECT_TRUE(captionFits(*dialog->actionButton(QStringLiteral("discard"))));
    snapInBothThemes(m_harness.root.get(), m_harness.themeScope, QStringLiteral("editor_leave_dialog"),
                     [] {});
    // Answers the waiting request with "keep", after which the text must be just as it was typed.
    clickShown(dialog->actionButton(QStringLiteral("keep")));
    EXPECT_EQ(document().toPlainText(), QStringLiteral("Unsaved thoughts")) << "keep editing keeps the text";
}

}  // namespace
