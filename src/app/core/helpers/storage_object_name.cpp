/*
 * Decomposes a file name and then decides for each code point whether to keep it, drop it, spell
 * it out or put an underscore in its place. Allowed ASCII is tested first, then combining marks,
 * then the table of Latin spellings.
 */
#include "core/helpers/storage_object_name.h"

#include <QHash>
#include <QStringView>

namespace {

// Accepts the slash as well, so storageSafeName has to rule it out itself before asking. The test
// against 0x80 comes before the QChar is built, since a QChar holds only 16 bits.
bool isSafeKeyCharacter(char32_t character) {
    static constexpr QStringView kSafePunctuation = u"!-_.*'()&$@=;:+,? /";
    return (character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z') ||
           (character >= U'0' && character <= U'9') ||
           (character < 0x80 && kSafePunctuation.contains(QChar(character)));
}

bool isCombiningMark(char32_t character) {
    const QChar::Category category = QChar::category(character);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Latin letters that have no decomposition into an ASCII letter and a mark.
QString latinSpelling(char32_t character) {
    static const QHash<char32_t, QString> kSpellings{
        {U'ß', QStringLiteral("ss")}, {U'ẞ', QStringLiteral("SS")}, {U'æ', QStringLiteral("ae")},
        {U'Æ', QStringLiteral("AE")}, {U'œ', QStringLiteral("oe")}, {U'Œ', QStringLiteral("OE")},
        {U'ø', QStringLiteral("o")},  {U'Ø', QStringLiteral("O")},  {U'đ', QStringLiteral("d")},
        {U'Đ', QStringLiteral("D")},  {U'ð', QStringLiteral("d")},  {U'Ð', QStringLiteral("D")},
        {U'ł', QStringLiteral("l")},  {U'Ł', QStringLiteral("L")},  {U'þ', QStringLiteral("th")},
        {U'Þ', QStringLiteral("Th")}, {U'ı', QStringLiteral("i")},
    };
    // A letter outside the table gives an empty string, which the caller takes as having no
    // spelling.
    return kSpellings.value(character);
}

}  // namespace

QString storageSafeName(const QString& fileName) {
    // The compatibility decomposition splits "é" into "e" and its accent and turns full-width forms and
    // ligatures into their plain letters.
    const QString decomposed = fileName.normalized(QString::NormalizationForm_KD);
    QString safe;
    safe.reserve(decomposed.size());
    // toUcs4() joins surrogate pairs, so an emoji of one code point becomes one underscore, not
    // two.
    for (const char32_t character : decomposed.toUcs4()) {
        if (character != U'/' && isSafeKeyCharacter(character)) {
            safe.append(QChar(character));
        } else if (isCombiningMark(character)) {
            continue;
        } else if (const QString spelt = latinSpelling(character); !spelt.isEmpty()) {
            safe.append(spelt);
        } else {
            safe.append(u'_');
        }
    }
    // For example, "Größe 1/2.pdf" comes out as "Grosse 1_2.pdf".
    return safe;
}
