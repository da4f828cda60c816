#pragma once

#include <QString>
#include <QStringView>

/// `text` unchanged when it has at most `limit` UTF-16 code units; otherwise its first `keep` code units
/// followed by "...". The cut never falls inside a surrogate pair: a pair that would be split is left
/// out whole, so the kept part may be one code unit shorter.
QString shortenText(QStringView text, qsizetype limit, qsizetype keep);
