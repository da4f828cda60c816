// The full-screen editor's document work on a long text: 2,000 paragraphs of 50 words (100,000 words),
// every tenth a list item, a table and 20 pictures among them. Goals: the count after one keystroke within
// 4 ms, the selected text of select-all within 10 ms.

#include "features/editor/pages/editor_text.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one large rich-text document and times two operations on it: a count straight after an
// edit, and the extraction of a full selection. Each benchmark builds its own document before its
// timed loop, so the setup stays out of the figures. The text follows from the paragraph and word
// numbers alone, which makes it the same on each run.
std::unique_ptr<QTextDocument> editorBenchDocument() {
    auto document = std::make_unique<QTextDocument>();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bench-picture")), picture);
    const QStringList words{"draft", "editor", "sentence", "meaning", "reader", "clear", "voice", "story"};
    QTextCursor cursor(document.get());
    for (int paragraph = 0; paragraph < 2000; ++paragraph) {
        if (paragraph > 0) {
            // The default block format keeps the new paragraph out of the previous one's list; a
            // plain insertBlock() would carry the membership on.
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        if (paragraph % 10 == 5) {
            cursor.createList(QTextListFormat::ListDisc);
        }
        QString text;
        for (int word = 0; word < 50; ++word) {
            // A step of 3 through 8 words visits each before repeating: paragraph 0 begins draft,
            // meaning, voice, editor.
            text += words.at((paragraph + word * 3) % words.size()) + u' ';
        }
        cursor.insertText(text);
        if (paragraph % 100 == 50) {
            cursor.insertImage(QStringLiteral("bench-picture"));
        }
        if (paragraph == 1000) {
            QTextTable* table = cursor.insertTable(3, 3);
            table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("inside a cell"));
            // insertTable leaves the cursor in the first cell, so without this move the remaining
            // 999 paragraphs would go into the table.
            cursor.movePosition(QTextCursor::End);
        }
    }
    return document;
}

void BM_EditorCountAfterOneKeystroke(benchmark::State& state) {
    const std::unique_ptr<QTextDocument> document = editorBenchDocument();
    QTextCursor caret(document.get());
    caret.setPosition(document->characterCount() / 2);
    for (auto _ : state) {
        caret.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(EditorText::count(*document));
        // Takes the keystroke back so that the document keeps its length; this deletion and the
        // insertion are timed along with the count.
        caret.deletePreviousChar();
    }
    state.counters["words"] = EditorText::count(*document).words;
}
BENCHMARK(BM_EditorCountAfterOneKeystroke)->Unit(benchmark::kMillisecond);

void BM_EditorSelectedTextOfSelectAll(benchmark::State& state) {
    const std::unique_ptr<QTextDocument> document = editorBenchDocument();
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EditorText::selectedText(all));
    }
}
BENCHMARK(BM_EditorSelectedTextOfSelectAll)->Unit(benchmark::kMillisecond);

}  // namespace
