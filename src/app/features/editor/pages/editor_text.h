#pragma once

#include <QString>

class QTextCursor;
class QTextDocument;

/// What the full-screen editor reads from and writes to its document. Top-level blocks are the blocks
/// of the root frame (list items too); blocks inside tables and other frames are nested. A picture is an
/// inline object whose U+FFFC counts as no text.
namespace EditorText {

struct Count {
    int words = 0;
    int chars = 0;
};

/// Words and UTF-16 units of the top-level blocks' texts, each followed by one blank.
Count count(const QTextDocument& document);

/// The text between the cursor's two ends: within one block that block's part, across top-level blocks
/// their parts joined by line feeds (a table between them adds an empty line); empty when the ends lie in
/// different blocks and one of them is nested. Line separators come out as "\n".
QString selectedText(const QTextCursor& cursor);

/// Replaces what `cursor` selects with `text` in one undoable edit, line feeds becoming paragraphs;
/// nothing when the cursor selects nothing.
void replaceSelection(QTextCursor cursor, const QString& text);

/// Inserts `text` as one paragraph's text, its line feeds becoming line separators: at the anchor of
/// `selection` when given, which then still selects the same text (a caret moves past the insertion),
/// else as a new paragraph after the last top-level block.
void insertBlockContent(QTextDocument& document, QTextCursor* selection, const QString& text);

}  // namespace EditorText
