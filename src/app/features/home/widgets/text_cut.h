#pragma once

#include <QString>

namespace TextCut {

/// `text` whole when it has at most `count` characters, else its first `count` characters and "…".
/// Characters are what the reader sees as one (an emoji with its modifiers, a letter with its accents),
/// so a cut never splits one.
QString cutToCharacters(const QString& text, int count);

}  // namespace TextCut
