#include "core/helpers/text_shortening.h"

QString shortenText(QStringView text, qsizetype limit, qsizetype keep) {
    if (text.size() <= limit) {
        return text.toString();
    }
    qsizetype end = qBound(qsizetype(0), keep, text.size());
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
        --end;
    }
    return text.first(end).toString() + QStringLiteral("...");
}
