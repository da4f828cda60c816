#pragma once

#include <QString>

namespace StringExtension {

/// `text` itself when it has at most `count` UTF-16 code units, else its first `count` units followed by
/// "...". A surrogate pair at the cut is left out whole rather than split.
QString take(const QString& text, qsizetype count = 50);

}  // namespace StringExtension
