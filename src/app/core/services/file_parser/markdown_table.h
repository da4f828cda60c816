#pragma once

#include <QByteArrayView>
#include <QStringView>

class PromptText;

/// Writes rows of cells into a PromptText as a Markdown table: "| a | b |" per row, the separator row
/// after the first when the table has at least two rows (one "---" per cell of the first), and
/// "... and N more rows" when it has more rows than were written.
class MarkdownTable {
public:
    /// A table of `totalRows` rows, of which the caller writes the first ones.
    MarkdownTable(PromptText& out, qint64 totalRows) : m_out(out), m_totalRows(totalRows) {}

    void addCell(QStringView text);
    void endRow();
    /// Writes the count of the rows not written, when there are any.
    void finish();

    /// The CSV text in `bytes` (UTF-8, decoded leniently) as a table of its first kMaxTableRows lines,
    /// split at every "\n" and every ","; quotes are not treated specially.
    static void writeCsv(QByteArrayView bytes, PromptText& out);

private:
    PromptText& m_out;
    qint64 m_totalRows = 0;
    qint64 m_writtenRows = 0;
    qsizetype m_rowCells = 0;
};
