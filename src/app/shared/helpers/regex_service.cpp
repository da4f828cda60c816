/*
 * Builds the dropdown's search pattern: "a b" gives ".*a.*b.*", and an empty query gives ".*.*",
 * which matches any text.
 */
#include "shared/helpers/regex_service.h"

#include <QRegularExpression>
#include <QStringList>

QString RegexService::searchByWords(const QString& query) {
    QStringList pieces = query.split(u' ', Qt::KeepEmptyParts);
    for (QString& piece : pieces) {
        piece = QRegularExpression::escape(piece);
    }
    return QStringLiteral(".*") + pieces.join(QStringLiteral(".*")) + QStringLiteral(".*");
}
