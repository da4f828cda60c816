#include "core/services/file_parser/markdown_table.h"

#include "core/services/file_parser/file_parser_limits.h"

QString MarkdownTable::write(const QList<QStringList>& shownRows, qint64 totalRows) {
    QString table;
    for (qsizetype index = 0; index < shownRows.size(); ++index) {
        table += QStringLiteral("| ") + shownRows[index].join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        if (index == 0 && totalRows >= 2) {
            QStringList dashes(shownRows[0].size(), QStringLiteral("---"));
            table += u'|' + dashes.join(u'|') + QStringLiteral("|\n");
        }
    }
    if (totalRows > shownRows.size()) {
        table += QStringLiteral("... and %1 more rows\n").arg(totalRows - shownRows.size());
    }
    return table;
}

QString MarkdownTable::fromCsv(const QString& text) {
    const QStringList lines = text.split(u'\n');
    QList<QStringList> rows;
    for (qsizetype index = 0; index < lines.size() && index < FileParserLimits::kMaxTableRows; ++index) {
        rows.append(lines[index].split(u','));
    }
    return write(rows, lines.size());
}
