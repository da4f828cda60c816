#include "features/editor/pages/editor_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>

#include <algorithm>

namespace {

constexpr QChar kObjectReplacement(QChar::ObjectReplacementCharacter);

bool isTopLevel(const QTextBlock& block) {
    return QTextCursor(block).currentFrame() == block.document()->rootFrame();
}

// `text` without its pictures' placeholders, line separators as line feeds.
QString plainText(QString text) {
    text.remove(kObjectReplacement);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The part of `block` between the offsets, each clamped to the block's text.
QString blockPart(const QTextBlock& block, int from, int to) {
    const QString text = block.text();
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    return plainText(text.mid(from, to - from));
}

// Ends the edit block open on `cursor` as an undo step of its own. Qt merges typing into the step of the
// insertion just before it, also when that insertion had a block of its own, so one Ctrl+Z would take the
// typing and the inserted text together; a last change that inserts nothing ends the merging.
void endOwnUndoStep(QTextCursor& cursor) {
    cursor.mergeBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
}

}  // namespace

namespace EditorText {

Count count(const QTextDocument& document) {
    Count result;
    const QTextFrame* root = document.rootFrame();
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (!block.isValid()) {
            continue;
        }
        const QString text = block.text();
        bool inWord = false;
        for (const QChar c : text) {
            if (c == kObjectReplacement) {
                continue;
            }
            ++result.chars;
            if (c.isSpace()) {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++result.words;
            }
        }
        ++result.chars;  // the blank after each block
    }
    return result;
}

QString selectedText(const QTextCursor& cursor) {
    if (cursor.isNull()) {
        return {};
    }
    // A range that reaches into a table from outside it takes in the whole table (the cursor sees to
    // that), so both ends lie in one cell or outside every table.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    const QTextBlock first = document->findBlock(start);
    const QTextBlock last = document->findBlock(end);
    const int startOffset = start - first.position();
    const int endOffset = end - last.position();
    if (first == last) {
        return blockPart(first, startOffset, endOffset);
    }
    if (!isTopLevel(first) || !isTopLevel(last)) {
        return {};
    }
    QStringList parts;
    bool inside = false;
    const QTextFrame* root = document->rootFrame();
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (!inside) {
            if (block == first) {
                inside = true;
                parts.append(blockPart(block, startOffset, block.length()));
            }
            continue;
        }
        if (!block.isValid()) {
            parts.append(QString());  // a table or frame between the ends
        } else if (block == last) {
            parts.append(blockPart(block, 0, endOffset));
            break;
        } else {
            parts.append(plainText(block.text()));
        }
    }
    return parts.join(QLatin1Char('\n'));
}

void replaceSelection(QTextCursor cursor, const QString& text) {
    if (cursor.isNull() || !cursor.hasSelection()) {
        return;
    }
    cursor.beginEditBlock();
    cursor.insertText(text);
    endOwnUndoStep(cursor);
}

void insertBlockContent(QTextDocument& document, QTextCursor* selection, const QString& text) {
    QString paragraph = text;
    paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextCursor at(&document);
    if (selection != nullptr && !selection->isNull()) {
        const int anchor = std::clamp(selection->anchor(), 0, document.characterCount() - 1);
        const int position = std::clamp(selection->position(), 0, document.characterCount() - 1);
        at.setPosition(anchor);
        at.beginEditBlock();
        at.insertText(paragraph);
        endOwnUndoStep(at);
        // The range keeps its text: an end after the insertion moves with it, the anchor at it only when it
        // is the range's start; a caret ends after the inserted text.
        const int added = at.position() - anchor;
        selection->setPosition(anchor <= position ? anchor + added : anchor);
        selection->setPosition(position >= anchor ? position + added : position, QTextCursor::KeepAnchor);
        return;
    }
    at.movePosition(QTextCursor::End);
    at.beginEditBlock();
    QTextBlockFormat format = document.lastBlock().blockFormat();
    format.setHeadingLevel(0);
    format.setObjectIndex(-1);
    format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    at.insertBlock(format, QTextCharFormat());
    at.insertText(paragraph);
    endOwnUndoStep(at);
}

}  // namespace EditorText
