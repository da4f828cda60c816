/*
 * Walks the text by grapheme clusters, so an emoji of several UTF-16 units counts once.
 */
#include "features/home/widgets/text_cut.h"

#include <QTextBoundaryFinder>

namespace TextCut {

QString cutToCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++seen;
        // For "abc" and a count of 2, cut becomes 2 and the third boundary returns "ab…".
        if (seen == count) {
            cut = finder.position();
        } else if (seen > count) {
            return text.left(cut) + QStringLiteral("…");
        }
    }
    return text;
}

}  // namespace TextCut
