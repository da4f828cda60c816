#pragma once

#include <QString>
#include <QStringView>

/// `text` unchanged when it has at most `limit` UTF-16 code units; otherwise its first `keep` code units
/// followed by "...". The cut never falls inside a surrogate pair: a pair that would be split is left
/// out whole, so the kept part may be one code unit shorter.
QString shortenText(QStringView text, qsizetype limit, qsizetype keep);

/// `text` whole when it has at most `count` characters, else its first `count` characters and "…".
/// Characters are what the reader sees as one (an emoji with its modifiers, a letter with its accents),
/// so a cut never splits one.
QString shortenToCharacters(QStringView text, qsizetype count);
