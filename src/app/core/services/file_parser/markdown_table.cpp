#include "core/services/file_parser/markdown_table.h"

#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/prompt_text.h"
#include "core/services/file_parser/utf8_text.h"

void MarkdownTable::addCell(QStringView text) {
    m_out.append(m_rowCells == 0 ? u"| " : u" | ");
    m_out.append(text);
    ++m_rowCells;
}

void MarkdownTable::endRow() {
    m_out.append(m_rowCells == 0 ? u"|  |\n" : u" |\n");
    if (m_writtenRows++ == 0 && m_totalRows >= 2) {
        m_out.append(u'|');
        for (qsizetype cell = 0; cell < m_rowCells; ++cell) {
            m_out.append(cell == 0 ? u"---" : u"|---");
        }
        m_out.append(u"|\n");
    }
    m_rowCells = 0;
}

void MarkdownTable::finish() {
    if (m_totalRows > m_writtenRows) {
        m_out.append(QStringLiteral("... and %1 more rows\n").arg(m_totalRows - m_writtenRows));
    }
}

void MarkdownTable::writeCsv(QByteArrayView bytes, PromptText& out) {
    MarkdownTable table(out, bytes.count('\n') + 1);
    qsizetype lineStart = 0;
    for (qsizetype line = 0; line < FileParserLimits::kMaxTableRows && lineStart <= bytes.size(); ++line) {
        qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        lineEnd = lineEnd < 0 ? bytes.size() : lineEnd;
        const QByteArrayView lineBytes = bytes.sliced(lineStart, lineEnd - lineStart);
        qsizetype cellStart = 0;
        for (;;) {
            qsizetype cellEnd = lineBytes.indexOf(',', cellStart);
            const bool last = cellEnd < 0;
            cellEnd = last ? lineBytes.size() : cellEnd;
            table.addCell(Utf8Text::leadingText(lineBytes.sliced(cellStart, cellEnd - cellStart),
                                                FileParserLimits::kMaxTextChars));
            if (last) {
                break;
            }
            cellStart = cellEnd + 1;
        }
        table.endRow();
        lineStart = lineEnd + 1;
    }
    table.finish();
}
