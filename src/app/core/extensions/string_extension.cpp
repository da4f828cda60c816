#include "core/extensions/string_extension.h"

namespace StringExtension {

QString take(const QString& text, qsizetype count) {
    if (text.size() <= count) {
        return text;
    }
    qsizetype cut = count;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QLatin1String("...");
}

}  // namespace StringExtension
