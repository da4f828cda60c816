// What the editor reads from and writes to its document, on real QTextDocuments.

#include "features/editor/pages/editor_text.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

// This name links two steps: the image is stored in the document as a resource under it, and the
// picture in the text refers to the image by it.
const QString kPicture = QStringLiteral("picture");

// Stores the image first, so its name already resolves when the picture goes into the text. There
// the picture is a single object character, not a word.
void addPicture(QTextDocument& document, QTextCursor& cursor) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    document.addResource(QTextDocument::ImageResource, QUrl(kPicture), image);
    cursor.insertImage(kPicture);
}

// Builds documents from a small script: "|" starts a new paragraph, "[img]" a picture, "[table]" a 1×2
// table whose cells hold "cell one" and "cell two", "[list]" makes the paragraph a list item.
void build(QTextDocument& document, const QString& script) {
    QTextCursor cursor(&document);
    // An empty script splits into one empty string, so the loop runs once, inserts nothing and
    // leaves the single empty paragraph that a new document has.
    const QStringList paragraphs = script.split(u'|');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QString text = paragraphs.at(i);
        // A new document already has its first paragraph, so a break goes in only before the later
        // ones. One before the first would leave an empty paragraph at the top.
        if (i > 0) {
            cursor.insertBlock();
        }
        if (text == QLatin1String("[table]")) {
            QTextTable* table = cursor.insertTable(1, 2);
            table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell one"));
            table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("cell two"));
            // Inserting a table leaves the cursor in its first cell. Moving to the end takes it to
            // the paragraph behind the table, so what the script adds next does not land in the
            // cell.
            cursor.movePosition(QTextCursor::End);
            continue;
        }
        if (text.startsWith(QLatin1String("[list]"))) {
            text.remove(0, 6);
            // The current paragraph becomes the first item of a new list, so two "[list]"
            // paragraphs in a row make two lists of one item each.
            cursor.createList(QTextListFormat::ListDisc);
        }
        // Handles the first "[img]" of a paragraph; a second one would stay as plain text. The 5
        // below is the marker's length: "a[img]b" gives "a", the picture, then "b".
        const qsizetype picture = text.indexOf(QLatin1String("[img]"));
        if (picture >= 0) {
            cursor.insertText(text.left(picture));
            addPicture(document, cursor);
            cursor.insertText(text.mid(picture + 5));
        } else {
            cursor.insertText(text);
        }
    }
}

// One script and the counts expected for it. The name becomes the end of the test's name, so it
// has to be unique and made of letters, digits and underscores.
struct CountCase {
    const char* name;
    QString script;
    int words;
    // UTF-16 units of the text, plus one for each top-level block, so even an empty document has
    // 1.
    int chars;
};

class EditorCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(EditorCount, CountsTheTopLevelBlocksEachWithOneBlank) {
    QTextDocument document;
    build(document, GetParam().script);
    const EditorText::Count count = EditorText::count(document);
    EXPECT_EQ(count.words, GetParam().words);
    EXPECT_EQ(count.chars, GetParam().chars);
}

// The sums behind the numbers: "ab|cd" is (2 + 1) + (2 + 1) = 6, and the list case is 6 + 8 + 6 =
// 20. The table case is 7 for "before" and 1 for each empty paragraph, 9 in all. In the picture
// case the middle paragraph gives only its 1, and the fox takes two units, so that line is 3 + 2 +
// 1 = 6.
INSTANTIATE_TEST_SUITE_P(
    Documents, EditorCount,
    ::testing::Values(
        CountCase{"blank", QString(), 0, 1}, CountCase{"two_short_paragraphs", QStringLiteral("ab|cd"), 2, 6},
        CountCase{"list_items_count", QStringLiteral("intro|[list]one two|[list]three"), 4, 20},
        // The cells are nested: only "before" and the two empty paragraphs around the table count.
        CountCase{"table_cells_not_counted", QStringLiteral("before|[table]"), 1, 9},
        CountCase{"picture_is_no_text", QStringLiteral("a|[img]|b"), 2, 5},
        CountCase{"emoji_in_utf16_units", QStringLiteral("hi 🦊"), 2, 6},
        CountCase{"line_separator_splits_words",
                  QStringLiteral("one") + QChar::LineSeparator + QStringLiteral("two"), 2, 8}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// A cursor over `document` from `anchor` to `position`.
QTextCursor span(QTextDocument& document, int anchor, int position) {
    QTextCursor cursor(&document);
    // The first call moves anchor and position together, the second moves the position alone. An
    // anchor behind the position's place gives a backward selection, and two equal values give a
    // bare caret.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    return cursor;
}

// Gives the start of the first match, found in any letter case. A text that is not there yields a
// null cursor and so -1, which is no place in the document.
int positionOf(const QTextDocument& document, const QString& text) {
    return document.find(text).selectionStart();
}

// The ends come from a function because most of them depend on where a text lies once the script
// has been built.
struct SelectionCase {
    const char* name;
    QString script;
    /// Finds the two ends of the selection in the built document.
    std::function<std::pair<int, int>(const QTextDocument&)> ends;
    QString expected;
};

class EditorSelectedText : public ::testing::TestWithParam<SelectionCase> {};

// Runs each pair of ends twice with anchor and position swapped, since a user can drag either way
// and the text must come out in document order both times.
TEST_P(EditorSelectedText, ReadsTheSelectionInEitherDirection) {
    QTextDocument document;
    build(document, GetParam().script);
    const auto [from, to] = GetParam().ends(document);
    EXPECT_EQ(EditorText::selectedText(span(document, from, to)), GetParam().expected);
    EXPECT_EQ(EditorText::selectedText(span(document, to, from)), GetParam().expected) << "backwards";
}

INSTANTIATE_TEST_SUITE_P(
    Selections, EditorSelectedText,
    ::testing::Values(
        SelectionCase{"inside_one_block", QStringLiteral("hello world"),
                      [](const QTextDocument&) {
                          return std::pair{2, 8};
                      },
                      QStringLiteral("llo wo")},
        SelectionCase{"middle_of_one_to_middle_of_three", QStringLiteral("alpha beta|gamma|delta epsilon"),
                      [](const QTextDocument& d) {
                          return std::pair{positionOf(d, QStringLiteral("beta")),
                                           positionOf(d, QStringLiteral("silon"))};
                      },
                      QStringLiteral("beta\ngamma\ndelta ep")},
        SelectionCase{"picture_between_gives_an_empty_line", QStringLiteral("one|[img]|two"),
                      [](const QTextDocument& d) {
                          // The character count includes the break that closes the last paragraph,
                          // so the last place a cursor can stand is one less. Here that is 10 - 1
                          // = 9, right behind "two".
                          return std::pair{0, d.characterCount() - 1};
                      },
                      QStringLiteral("one\n\ntwo")},
        SelectionCase{"line_separator_as_line_feed",
                      QStringLiteral("a") + QChar::LineSeparator + QStringLiteral("b"),
                      [](const QTextDocument&) {
                          return std::pair{0, 3};
                      },
                      QStringLiteral("a\nb")},
        // The cursor takes in the whole table that a range reaches into: it adds an empty line.
        SelectionCase{"into_a_table_takes_the_table", QStringLiteral("before|[table]"),
                      [](const QTextDocument& d) {
                          return std::pair{0, positionOf(d, QStringLiteral("one"))};
                      },
                      QStringLiteral("before\n\n\n")},
        SelectionCase{
            "across_two_cells_is_empty", QStringLiteral("before|[table]"),
            [](const QTextDocument& d) {
                // Both ends lie in different cells of one table. Such a selection is made of whole
                // cells, not of a run of text, and is expected to read as empty.
                return std::pair{positionOf(d, QStringLiteral("one")), positionOf(d, QStringLiteral("two"))};
            },
            QString()},
        SelectionCase{"inside_one_cell", QStringLiteral("before|[table]"),
                      [](const QTextDocument& d) {
                          // Searches for the full "cell two", because "cell" alone would be found
                          // in the first cell.
                          const int cell = positionOf(d, QStringLiteral("cell two"));
                          return std::pair{cell, cell + 4};
                      },
                      QStringLiteral("cell")}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// Lists the blocks in document order, without the breaks that end them. A line separator inside a
// block stays in its text, so a paragraph break and a line break can be told apart.
QStringList blockTexts(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        texts.append(block.text());
    }
    return texts;
}

TEST(EditorReplace, ReplacesOneBlockTheSameInEitherDirection) {
    for (const bool backwards : {false, true}) {
        QTextDocument document;
        build(document, QStringLiteral("keep this part"));
        EditorText::replaceSelection(backwards ? span(document, 9, 5) : span(document, 5, 9),
                                     QStringLiteral("that"));
        EXPECT_EQ(blockTexts(document), QStringList{QStringLiteral("keep that part")}) << backwards;
    }
}

TEST(EditorReplace, ReplacesAcrossBlocksInOneUndoableEditWithLineFeedsAsParagraphs) {
    QTextDocument document;
    build(document, QStringLiteral("alpha beta|gamma|delta epsilon"));
    const QStringList before = blockTexts(document);
    // The range runs from "beta" up to, but not including, "epsilon". So "alpha " stays in front
    // of "one", and "two " comes before "epsilon".
    EditorText::replaceSelection(span(document, positionOf(document, QStringLiteral("beta")),
                                      positionOf(document, QStringLiteral("epsilon"))),
                                 QStringLiteral("one\ntwo "));
    EXPECT_EQ(blockTexts(document),
              (QStringList{QStringLiteral("alpha one"), QStringLiteral("two epsilon")}));
    // A single undo must bring back all three paragraphs, so removing the old text and inserting
    // the new has to be one edit. As two edits, this would take back just the insertion.
    document.undo();
    EXPECT_EQ(blockTexts(document), before) << "one undo step";
}

TEST(EditorReplace, ACollapsedSelectionReplacesNothing) {
    QTextDocument document;
    build(document, QStringLiteral("unchanged"));
    EditorText::replaceSelection(span(document, 3, 3), QStringLiteral("x"));
    EXPECT_EQ(blockTexts(document), QStringList{QStringLiteral("unchanged")});
}

TEST(EditorInsert, WithoutACursorAppendsAPlainParagraphWithItsLineFeedsKept) {
    QTextDocument document;
    build(document, QStringLiteral("first|[list]item"));
    // The list item is the last paragraph here, so a new block that took over its format would
    // become another item. The line feed is stored as a line separator, which keeps the content in
    // one block, and the last check reads it back as a line feed.
    EditorText::insertBlockContent(document, nullptr, QStringLiteral("saved\nblock"));
    EXPECT_EQ(blockTexts(document),
              (QStringList{QStringLiteral("first"), QStringLiteral("item"),
                           QStringLiteral("saved") + QChar::LineSeparator + QStringLiteral("block")}));
    EXPECT_EQ(document.lastBlock().textList(), nullptr) << "a plain paragraph, not another list item";
    EXPECT_EQ(EditorText::selectedText(
                  span(document, document.lastBlock().position(), document.characterCount() - 1)),
              QStringLiteral("saved\nblock"));
}

TEST(EditorInsert, AtTheCaretOrTheAnchorOfARangeWhichStays) {
    QTextDocument document;
    build(document, QStringLiteral("abcdef"));
    QTextCursor caret = span(document, 2, 2);
    EditorText::insertBlockContent(document, &caret, QStringLiteral("X"));
    EXPECT_EQ(blockTexts(document), QStringList{QStringLiteral("abXcdef")});
    EXPECT_EQ(caret.position(), 3) << "the caret goes past what came in";

    // Selected from right to left: the anchor is the later end.
    QTextCursor range = span(document, 5, 1);
    EditorText::insertBlockContent(document, &range, QStringLiteral("Y"));
    EXPECT_EQ(blockTexts(document), QStringList{QStringLiteral("abXcdYef")});
    EXPECT_EQ(range.selectedText(), QStringLiteral("bXcd")) << "the range is left in place";

    // Now the anchor is the earlier end, so "Z" lands in front of the range. The range moves one
    // place on and still covers "bX".
    QTextCursor forwards = span(document, 1, 3);
    EditorText::insertBlockContent(document, &forwards, QStringLiteral("Z"));
    EXPECT_EQ(blockTexts(document), QStringList{QStringLiteral("aZbXcdYef")});
    EXPECT_EQ(forwards.selectedText(), QStringLiteral("bX"));
}

TEST(EditorInsert, AfterTheCursorsBlockWentAwayItLandsWhereTheCursorMoved) {
    QTextDocument document;
    build(document, QStringLiteral("one|two|three"));
    QTextCursor caret = span(document, positionOf(document, QStringLiteral("three")) + 2,
                             positionOf(document, QStringLiteral("three")) + 2);
    QTextCursor remove =
        span(document, positionOf(document, QStringLiteral("two")), document.characterCount() - 1);
    // Removing 4 to 13 takes away the caret's paragraph. The caret at 10 falls back to the start
    // of the removed part, the now empty second paragraph, and the insertion has to follow it
    // there.
    remove.removeSelectedText();
    EditorText::insertBlockContent(document, &caret, QStringLiteral("!"));
    EXPECT_EQ(blockTexts(document), (QStringList{QStringLiteral("one"), QStringLiteral("!")}));
}

}  // namespace
