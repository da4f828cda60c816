/*
 * Passes one count to shortenText as both limit and kept length.
 */
#include "core/extensions/string_extension.h"

#include "core/helpers/text_shortening.h"

namespace StringExtension {

QString take(const QString& text, qsizetype count) {
    return shortenText(text, count, count);
}

}  // namespace StringExtension
