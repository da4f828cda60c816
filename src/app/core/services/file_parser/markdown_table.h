#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// Writes rows of cells as a Markdown table: "| a | b |" per row, the separator row after the first
/// when there are at least two rows (one "---" per cell of the first), and "... and N more rows" when
/// `totalRows` is larger than the rows given.
namespace MarkdownTable {

QString write(const QList<QStringList>& shownRows, qint64 totalRows);

/// The text as a table of its first kMaxTableRows lines, split at every "\n" and every ","; quotes
/// are not treated specially.
QString fromCsv(const QString& text);

}  // namespace MarkdownTable
