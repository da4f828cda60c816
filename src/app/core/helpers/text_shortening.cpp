/*
 * Shortens text either by UTF-16 units or by the graphemes that QTextBoundaryFinder reports.
 */
#include "core/helpers/text_shortening.h"

#include <QTextBoundaryFinder>

QString shortenText(QStringView text, qsizetype limit, qsizetype keep) {
    if (text.size() <= limit) {
        return text.toString();
    }
    // With limit 10 and keep 7, a text of 11 units becomes 7 units and the dots.
    qsizetype end = qBound(qsizetype(0), keep, text.size());
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
        --end;
    }
    return text.first(end).toString() + QStringLiteral("...");
}

QString shortenToCharacters(QStringView text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype seen = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++seen;
        if (seen == count) {
            cut = finder.position();
        } else if (seen > count) {
            // Reached only at a boundary past count, so a text of exactly count characters returns
            // whole. With count 0 the cut is still -1, and qMax makes it 0.
            return text.first(qMax(cut, qsizetype(0))).toString() + QStringLiteral("…");
        }
    }
    return text.toString();
}
