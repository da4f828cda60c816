/*
 * Turns a cell's number into the text that its format code shows. The constructor splits the code
 * into sections and takes their conditions out; format then picks the section for a value,
 * tokenizes it, and passes it to formatDate when it holds a date or elapsed-time token, otherwise
 * to formatNumber. The sign is settled in sectionFor and written by format, so formatNumber gets
 * the absolute value and formatDate a value that is not negative. general is the fallback for
 * values that no section or date can show.
 */
#include "core/services/file_parser/sheet_number_format.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A token of a format section.
struct Token {
    // A kind says what was written, not what it means in its place: an "m" run is a datePart
    // whether it stands for months or minutes, and a comma may group thousands or scale the
    // number. The formatting methods decide that from the neighbouring tokens.
    enum class Kind {
        literal,
        // 0, # or ?.
        digit,
        point,
        comma,
        percent,
        // E+ or E-, the sign in `text`.
        exponent,
        slash,
        // A run of one date or time letter (y, m, d, h, s), lower-cased, or [h], [m], [s].
        datePart,
        elapsed,
        // AM/PM or A/P as written.
        meridiem,
        // @: the cell's text.
        text,
        general
    };
    Kind kind;
    // For a datePart the length of the run picks the form: on the 5th, "d" gives "5" and "dd"
    // gives "05", while "ddd" gives the short day name. A general token leaves this empty.
    QString text;
};

// An "e" counts as a year letter, and tokenize stores it as "y". The "E+" and "E-" of an exponent
// are taken before this test is reached.
bool isDateLetter(QChar character) {
    const QChar lower = character.toLower();
    return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's' || lower == u'e';
}

QList<Token> tokenize(const QString& code) {
    QList<Token> tokens;
    const auto literal = [&tokens](QString text) {
        if (!tokens.isEmpty() && tokens.constLast().kind == Token::Kind::literal) {
            tokens.last().text += text;
        } else {
            tokens.append({Token::Kind::literal, std::move(text)});
        }
    };
    for (qsizetype at = 0; at < code.size(); ++at) {
        const QChar character = code[at];
        const QChar lower = character.toLower();
        if (character == u'"') {
            const qsizetype end = code.indexOf(u'"', at + 1);
            literal(code.mid(at + 1, (end < 0 ? code.size() : end) - at - 1));
            // The loop's own increment then steps past the closing quote. A quote that is never
            // closed takes the rest of the code as literal text.
            at = end < 0 ? code.size() : end;
        } else if (character == u'\\' && at + 1 < code.size()) {
            literal(QString(code[++at]));
        } else if (character == u'_' && at + 1 < code.size()) {
            // The width of the next character, as a space.
            ++at;
            literal(QStringLiteral(" "));
        } else if (character == u'*' && at + 1 < code.size()) {
            // Fills the cell with the next character; the text has no width to fill.
            ++at;
        } else if (character == u'[') {
            const qsizetype end = code.indexOf(u']', at + 1);
            const QString inner = code.mid(at + 1, (end < 0 ? code.size() : end) - at - 1);
            at = end < 0 ? code.size() : end;
            const QString lowerInner = inner.toLower();
            // Only a run of one repeated letter is elapsed time: "[hh]" passes, while "[Red]"
            // fails both tests here and leaves no token, so colours do not show.
            if (!lowerInner.isEmpty() && (lowerInner.count(lowerInner[0]) == lowerInner.size()) &&
                (lowerInner[0] == u'h' || lowerInner[0] == u'm' || lowerInner[0] == u's')) {
                tokens.append({Token::Kind::elapsed, lowerInner});
            } else if (inner.startsWith(u'$')) {
                // A currency or locale tag: "[$€-407]" shows "€", "[$-409]" nothing.
                const qsizetype dash = inner.indexOf(u'-');
                // Without a dash the length of -1 takes everything after the "$", so "[$EUR]"
                // shows "EUR".
                literal(inner.mid(1, dash < 0 ? -1 : dash - 1));
            }
        } else if (character == u'0' || character == u'#' || character == u'?') {
            tokens.append({Token::Kind::digit, QString(character)});
        } else if (character == u'.') {
            tokens.append({Token::Kind::point, QStringLiteral(".")});
        } else if (character == u',') {
            tokens.append({Token::Kind::comma, QStringLiteral(",")});
        } else if (character == u'%') {
            tokens.append({Token::Kind::percent, QStringLiteral("%")});
        } else if (lower == u'e' && at + 1 < code.size() && (code[at + 1] == u'+' || code[at + 1] == u'-')) {
            // The sign is consumed together with the letter, and formatNumber needs it to tell
            // whether a positive exponent shows a plus.
            tokens.append({Token::Kind::exponent, QString(code[++at])});
        } else if (character == u'/') {
            tokens.append({Token::Kind::slash, QStringLiteral("/")});
        } else if (character == u'@') {
            tokens.append({Token::Kind::text, QStringLiteral("@")});
        } else if (code.mid(at, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            // Matched as a whole before the single letters are tried, because the "M" in it would
            // otherwise become a month.
            tokens.append({Token::Kind::meridiem, code.mid(at, 5)});
            at += 4;
        } else if (code.mid(at, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            tokens.append({Token::Kind::meridiem, code.mid(at, 3)});
            at += 2;
        } else if (code.mid(at, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            // This too has to come before the date letters: the "e" in "General" would otherwise
            // turn the section into a date.
            tokens.append({Token::Kind::general, {}});
            at += 6;
        } else if (isDateLetter(character)) {
            // The run is compared in lower case, so "Yyyy" is one token of four letters. Since the
            // loop adds one itself, the index is left on the last letter of the run.
            qsizetype end = at;
            while (end < code.size() && code[end].toLower() == lower) {
                ++end;
            }
            tokens.append({Token::Kind::datePart, QString(end - at, lower == u'e' ? u'y' : lower)});
            at = end - 1;
        } else {
            literal(QString(character));
        }
    }
    return tokens;
}

// One date or elapsed token is enough to make the whole section a date, whatever digit places
// stand beside it, as in "ss.00".
bool isDateSection(const QList<Token>& tokens) {
    for (const Token& token : tokens) {
        if (token.kind == Token::Kind::datePart || token.kind == Token::Kind::elapsed) {
            return true;
        }
    }
    return false;
}

QString withThousands(const QString& digits) {
    QString grouped;
    for (qsizetype at = 0; at < digits.size(); ++at) {
        // A comma goes in wherever the digits still to come are a multiple of three: "1234567" has
        // six left at index 1 and three left at index 4, which gives "1,234,567". The input must
        // be digits only, as spaces would be counted too.
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            grouped += u',';
        }
        grouped += digits[at];
    }
    return grouped;
}

// The digits of a whole number of at most 17 digits' precision, without an exponent.
QString wholeDigits(double value) {
    return QString::number(value, 'f', 0);
}

// `placeholders` (0, # and ?) filled with the integer digits: a 0 shows a digit, a ? a space, a # nothing
// where the number has no digit; a number with more digits than placeholders shows all of them.
QString fillInteger(const QString& digits, const QString& placeholders) {
    // Zero counts as having no digit of its own, so "#" shows nothing for it and "0" shows "0".
    // The loop then fills from the right the places that the number does not reach: 5 under "000"
    // becomes "005".
    QString shown = digits == u"0" ? QString() : digits;
    for (qsizetype place = placeholders.size() - shown.size() - 1; place >= 0; --place) {
        if (placeholders[place] == u'0') {
            shown.prepend(u'0');
        } else if (placeholders[place] == u'?') {
            shown.prepend(u' ');
        }
    }
    return shown;
}

bool hasNonZeroDigit(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar character) { return character >= u'1' && character <= u'9'; });
}

// The fraction digits shown by `placeholders`: trailing zeros under # are dropped, under ? spaced.
QString fillFraction(QString digits, const QString& placeholders) {
    // Needs one digit per placeholder, which formatNumber ensures by rounding to that many
    // decimals. The walk ends at the first digit that is not zero or at a "0" placeholder: "50"
    // under "0#" becomes "5", and under "00" it stays "50".
    for (qsizetype at = placeholders.size() - 1; at >= 0 && digits[at] == u'0'; --at) {
        if (placeholders[at] == u'#') {
            digits.chop(1);
        } else if (placeholders[at] == u'?') {
            digits[at] = u' ';
        } else {
            break;
        }
    }
    return digits;
}

// Writes `value` as a fraction around the slash token at index `slash`. For 2.75 under "# ?/?" the
// whole part 2 is split off, the search finds 3/4 for the rest, and the result is "2 3/4". The
// literals around the fraction are added by formatNumber.
QString formatFraction(const QList<Token>& tokens, qsizetype slash, double value) {
    QString numeratorPlaces;
    QString denominatorPlaces;
    QString fixedDenominator;
    qsizetype integerEnd = -1;
    for (qsizetype at = slash - 1; at >= 0 && tokens[at].kind == Token::Kind::digit; --at) {
        numeratorPlaces.prepend(tokens[at].text);
        // Ends up at the first place of the numerator, so that a digit place further left can be
        // told apart as the integer part.
        integerEnd = at;
    }
    for (qsizetype at = slash + 1; at < tokens.size(); ++at) {
        if (tokens[at].kind == Token::Kind::digit) {
            denominatorPlaces += tokens[at].text;
        } else if (tokens[at].kind == Token::Kind::literal && denominatorPlaces.isEmpty() &&
                   tokens[at].text.front().isDigit()) {
            fixedDenominator = tokens[at].text.trimmed();
            break;
        } else {
            break;
        }
    }
    bool hasInteger = false;
    for (qsizetype at = 0; at < integerEnd; ++at) {
        hasInteger = hasInteger || tokens[at].kind == Token::Kind::digit;
    }
    // Without an integer place the whole part stays in the numerator: 2.75 under "?/?" gives
    // "11/4".
    const double whole = hasInteger ? std::floor(value) : 0;
    const double rest = value - whole;
    qint64 bestNumerator = 0;
    qint64 bestDenominator = 1;
    if (!fixedDenominator.isEmpty()) {
        // A fixed denominator is not reduced: 0.5 under "# ?/8" shows "4/8". The lower bound of 1
        // rules out a division by zero and covers text that toLongLong cannot read, for which it
        // returns 0.
        bestDenominator = std::max<qint64>(1, fixedDenominator.toLongLong());
        bestNumerator = qint64(std::llround(rest * double(bestDenominator)));
    } else {
        // One denominator place allows up to 9 and two allow up to 99. The clamp at four places
        // holds the search below to 9999 rounds, however long the code is.
        const qint64 largest =
            qint64(std::pow(10, std::clamp<qsizetype>(denominatorPlaces.size(), 1, 4))) - 1;
        double bestError = std::numeric_limits<double>::max();
        for (qint64 denominator = 1; denominator <= largest; ++denominator) {
            const qint64 numerator = qint64(std::llround(rest * double(denominator)));
            const double error = std::abs(rest - double(numerator) / double(denominator));
            // The small margin keeps the first of equally good fractions, which has the smallest
            // denominator: 0.5 stays 1/2, as 2/4 and 3/6 are no better.
            if (error < bestError - 1e-12) {
                bestError = error;
                bestNumerator = numerator;
                bestDenominator = denominator;
            }
        }
    }
    QString shown;
    // A whole part of zero shows only when no fraction follows it: 0.5 gives "1/2" rather than "0
    // 1/2", and 0 gives "0".
    if (hasInteger && (whole != 0 || bestNumerator == 0)) {
        shown = wholeDigits(whole);
    }
    if (bestNumerator != 0) {
        if (!shown.isEmpty()) {
            shown += u' ';
        }
        shown += QString::number(bestNumerator) + u'/' + QString::number(bestDenominator);
    }
    return shown.isEmpty() ? QStringLiteral("0") : shown;
}

const QStringList& monthNames() {
    static const QStringList names{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return names;
}

// Starts on Monday because formatDate indexes it with QDate::dayOfWeek() - 1, where Monday is 1.
// Changing the order would shift each weekday shown.
const QStringList& dayNames() {
    static const QStringList names{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                   QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                   QStringLiteral("Sunday")};
    return names;
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Gives the code for a numeric format id, ready to be passed to the constructor. Id 0 and ids that
// are not listed end in the default, so an unknown style shows its number plainly.
QString SheetNumberFormat::builtInCode(int id) {
    switch (id) {
        case 1:
            return QStringLiteral("0");
        case 2:
            return QStringLiteral("0.00");
        case 3:
            return QStringLiteral("#,##0");
        case 4:
            return QStringLiteral("#,##0.00");
        case 5:
        case 37:
            // A negative value takes the second section, whose parentheses replace the minus:
            // -1234 shows "(1,234)".
            return QStringLiteral("#,##0 ;(#,##0)");
        case 6:
        case 38:
            return QStringLiteral("#,##0 ;[Red](#,##0)");
        case 7:
        case 39:
            return QStringLiteral("#,##0.00;(#,##0.00)");
        case 8:
        case 40:
            return QStringLiteral("#,##0.00;[Red](#,##0.00)");
        case 9:
            return QStringLiteral("0%");
        case 10:
            return QStringLiteral("0.00%");
        case 11:
            return QStringLiteral("0.00E+00");
        case 12:
            return QStringLiteral("# ?/?");
        case 13:
            return QStringLiteral("# ?\?/??");
        // The short date styles follow the reader's locale in a sheet's own program; the text shows
        // them in the one form every reader takes in the same way.
        case 14:
        case 27:
        case 30:
        case 36:
        case 50:
        case 57:
            return QStringLiteral("yyyy-mm-dd");
        case 15:
            return QStringLiteral("d-mmm-yy");
        case 16:
            return QStringLiteral("d-mmm");
        case 17:
            return QStringLiteral("mmm-yy");
        case 18:
            return QStringLiteral("h:mm AM/PM");
        case 19:
            return QStringLiteral("h:mm:ss AM/PM");
        case 20:
        case 32:
            return QStringLiteral("h:mm");
        case 21:
        case 33:
            return QStringLiteral("h:mm:ss");
        case 22:
            return QStringLiteral("yyyy-mm-dd h:mm");
        case 45:
            return QStringLiteral("mm:ss");
        case 46:
            return QStringLiteral("[h]:mm:ss");
        case 47:
            return QStringLiteral("mm:ss.0");
        case 48:
            return QStringLiteral("##0.0E+0");
        case 49:
            return QStringLiteral("@");
        default:
            return QStringLiteral("General");
    }
}

// Works in two passes: the first cuts the code into sections, the second moves a condition such as
// "[<=100]" out of a section's code into its comparison and operand. Quotes, escapes and other
// brackets stay in the code, since tokenize interprets them later.
SheetNumberFormat::SheetNumberFormat(QStringView code) {
    // Sections end at a ";" outside quotes, escapes and brackets.
    QString current;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype at = 0; at < code.size(); ++at) {
        const QChar character = code[at];
        if (character == u'\\' && !quoted && at + 1 < code.size()) {
            // The escaped character is copied along with its backslash, so an escaped quote does
            // not open a quoted run and an escaped semicolon does not end the section.
            current += character;
            current += code[++at];
            continue;
        }
        if (character == u'"') {
            quoted = !quoted;
        } else if (!quoted && character == u'[') {
            bracketed = true;
        } else if (!quoted && character == u']') {
            bracketed = false;
        } else if (!quoted && !bracketed && character == u';') {
            m_sections.append({.code = std::move(current)});
            // The string was just moved from, so it has to be brought back to a known empty state
            // before the next section is collected.
            current.clear();
            continue;
        }
        current += character;
    }
    // The last section has no semicolon after it. Adding it unconditionally also means that an
    // empty code yields one section, and sectionFor relies on that when it reads the first one
    // without a check.
    m_sections.append({.code = std::move(current)});
    for (Section& section : m_sections) {
        static const QString comparisons[] = {QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("<>"), QStringLiteral("<"),
                                              QStringLiteral(">"),  QStringLiteral("=")};
        for (qsizetype open = section.code.indexOf(u'['); open >= 0;
             open = section.code.indexOf(u'[', open + 1)) {
            const qsizetype close = section.code.indexOf(u']', open);
            if (close < 0) {
                break;
            }
            const QString inner = section.code.mid(open + 1, close - open - 1);
            for (const QString& comparison : comparisons) {
                bool ok = false;
                const double operand =
                    inner.startsWith(comparison) ? inner.mid(comparison.size()).toDouble(&ok) : 0;
                // A bracket is a condition only when a number follows the operator, so "[Red]" and
                // "[h]" are left in place. "[<=100]0.0" becomes the comparison "<=", the operand
                // 100 and the code "0.0".
                if (ok) {
                    section.comparison = comparison;
                    section.operand = operand;
                    section.code.remove(open, close - open + 1);
                    break;
                }
            }
        }
    }
}

// Picks the section for `value`, as a pointer into m_sections, and sets `showsSign` when format
// has to write the minus itself. Returns nullptr when the code has conditions and none of them
// holds.
const SheetNumberFormat::Section* SheetNumberFormat::sectionFor(double value, bool& showsSign) const {
    showsSign = false;
    bool conditions = false;
    for (const Section& section : m_sections) {
        conditions = conditions || !section.comparison.isEmpty();
    }
    // One condition anywhere switches the whole code to this mode. The first section that holds
    // wins, and one without a condition holds for any value, so the order in the code matters:
    // "[<100]0;0.0" shows 5 as "5" and 250 as "250.0".
    if (conditions) {
        for (const Section& section : m_sections) {
            const QString& comparison = section.comparison;
            const double operand = section.operand;
            const bool holds =
                comparison.isEmpty() || (comparison == u"<" && value < operand) ||
                (comparison == u"<=" && value <= operand) || (comparison == u">" && value > operand) ||
                (comparison == u">=" && value >= operand) || (comparison == u"=" && value == operand) ||
                (comparison == u"<>" && value != operand);
            if (holds) {
                // A section without a condition after conditional ones shows its own sign.
                showsSign = value < 0 && (comparison.isEmpty() || operand >= 0);
                return &section;
            }
        }
        return nullptr;
    }
    // Only the first three sections apply to numbers: positive, negative and zero. A fourth is for
    // text cells and is not chosen here.
    const qsizetype numeric = std::min<qsizetype>(m_sections.size(), 3);
    // The second section is responsible for marking the value as negative, so showsSign stays
    // false. With two sections, zero falls through to the first.
    if (value < 0 && numeric >= 2) {
        return &m_sections[1];
    }
    if (value == 0 && numeric >= 3) {
        return &m_sections[2];
    }
    showsSign = value < 0;
    return &m_sections[0];
}

QString SheetNumberFormat::format(double value, bool date1904) const {
    if (!std::isfinite(value)) {
        return general(value);
    }
    bool showsSign = false;
    const Section* section = sectionFor(value, showsSign);
    if (section == nullptr) {
        return general(value);
    }
    const QList<Token> tokens = tokenize(section->code);
    if (isDateSection(tokens)) {
        // A sheet shows no date before its epoch or after the year 9999.
        constexpr double kLastDay = 2'958'466;
        // Staying at zero or above matters to formatDate, which splits the value by division and
        // remainder; a negative one would give negative hours and minutes.
        return value < 0 || value >= kLastDay ? general(value) : formatDate(section->code, value, date1904);
    }
    const QString shown = formatNumber(section->code, std::abs(value));
    // Rounding can leave nothing but zeros: -0.001 under "0.00" shows "0.00" and not "-0.00".
    return showsSign && hasNonZeroDigit(shown) ? QStringLiteral("-") + shown : shown;
}

QString SheetNumberFormat::general(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Rounding to 15 significant digits removes the noise of binary fractions: 0.1 + 0.2 is stored
    // as 0.30000000000000004 and shows as "0.3".
    const double kept = QString::number(value, 'g', 15).toDouble();
    const double magnitude = std::abs(kept);
    if (kept == 0) {
        return QStringLiteral("0");
    }
    // Within these bounds the number is written out in full; outside them it takes an exponent, so
    // 1e15 shows as "1E+15".
    if (magnitude >= 1e-9 && magnitude < 1e15) {
        return QString::number(kept, 'f', QLocale::FloatingPointShortest);
    }
    return QString::number(kept, 'E', QLocale::FloatingPointShortest);
}

// Expects a value that is not negative. The first pass leaves early for a General or fraction code
// and otherwise finds the first number place; the second collects the placeholders and puts the
// literals before or after the number. Then the value is scaled, rounded to the fraction places
// and fitted into the placeholders.
QString SheetNumberFormat::formatNumber(const QString& code, double value) {
    const QList<Token> tokens = tokenize(code);
    qsizetype firstPlace = -1;
    bool anyPlace = false;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        const Token::Kind kind = tokens[at].kind;
        if (kind == Token::Kind::general) {
            // Literals around General are kept: 5 under `General" kg"` shows "5 kg".
            QString shown;
            for (const Token& token : tokens) {
                shown += token.kind == Token::Kind::general   ? general(value)
                         : token.kind == Token::Kind::literal ? token.text
                                                              : QString();
            }
            return shown;
        }
        if (kind == Token::Kind::slash) {
            // A fraction, such as "# ?/?".
            QString prefix;
            QString suffix;
            for (qsizetype before = 0; before < tokens.size(); ++before) {
                if (tokens[before].kind == Token::Kind::digit) {
                    break;
                }
                prefix += tokens[before].kind == Token::Kind::literal ? tokens[before].text : QString();
            }
            for (qsizetype after = tokens.size() - 1; after > at; --after) {
                if (tokens[after].kind != Token::Kind::literal) {
                    break;
                }
                // A literal that starts with a digit is the fixed denominator, which
                // formatFraction has already written.
                if (!tokens[after].text.front().isDigit()) {
                    suffix.prepend(tokens[after].text);
                }
            }
            return prefix + formatFraction(tokens, at, value) + suffix;
        }
        if (kind == Token::Kind::digit || kind == Token::Kind::point) {
            firstPlace = firstPlace < 0 ? at : firstPlace;
            anyPlace = anyPlace || kind == Token::Kind::digit;
        }
    }
    // The placeholders: integer and fraction digits, thousands and scaling commas, exponent.
    QString integerPlaces;
    QString fractionPlaces;
    QString exponentPlaces;
    QString exponentSign;
    bool thousands = false;
    int scale = 0;
    int percent = 0;
    bool inFraction = false;
    bool inExponent = false;
    bool hasPoint = false;
    QString prefix;
    QString suffix;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        const Token& token = tokens[at];
        switch (token.kind) {
            case Token::Kind::digit:
                (inExponent ? exponentPlaces : inFraction ? fractionPlaces : integerPlaces) += token.text;
                break;
            case Token::Kind::point:
                inFraction = !inExponent;
                hasPoint = true;
                break;
            case Token::Kind::comma: {
                // A comma between digit places groups thousands, while one after the last place
                // divides by 1000. "#,##0," has both, so 1234567 is scaled to 1234.567 and shows
                // "1,235". A comma before any place is plain text.
                const bool digitAfter = at + 1 < tokens.size() && tokens[at + 1].kind == Token::Kind::digit;
                if (!inFraction && !inExponent && !integerPlaces.isEmpty() && digitAfter) {
                    thousands = true;
                } else if (!integerPlaces.isEmpty() || !fractionPlaces.isEmpty()) {
                    ++scale;
                } else {
                    prefix += u',';
                }
                break;
            }
            case Token::Kind::percent:
                // Each percent sign multiplies the value by 100 further down: 0.256 under "0%"
                // shows "26%".
                ++percent;
                (at < firstPlace ? prefix : suffix) += u'%';
                break;
            case Token::Kind::exponent:
                inExponent = true;
                exponentSign = token.text;
                break;
            // An "@" stands for the text of a cell, so it adds nothing to a number.
            case Token::Kind::literal:
            case Token::Kind::text:
                (at < firstPlace || firstPlace < 0 ? prefix : suffix) +=
                    token.kind == Token::Kind::literal ? token.text : QString();
                break;
            default:
                break;
        }
    }
    // With no digit place the number itself does not show, only the literals do. An empty section
    // thus gives empty text, which is how ";;;" hides a value.
    if (!anyPlace) {
        return prefix + suffix;
    }
    double scaled = value * std::pow(100.0, percent) / std::pow(1000.0, scale);
    QString exponentText;
    if (inExponent) {
        // The logarithm of zero is minus infinity, so zero gets the exponent 0 directly.
        int exponent = scaled == 0 ? 0 : int(std::floor(std::log10(scaled)));
        // With more than one integer place and a "#" among them, the exponent is a multiple of their
        // count (engineering notation, "##0.0E+0").
        const int group =
            integerPlaces.contains(u'#') ? int(std::max<qsizetype>(1, integerPlaces.size())) : 1;
        const int leading =
            integerPlaces.contains(u'#') ? 1 : int(std::max<qsizetype>(1, integerPlaces.size()));
        // For 12345 the exponent starts at 4. "0.00E+00" keeps it and shows "1.23E+04"; "##0.0E+0"
        // has a group of 3, lowers it to 3 and shows "12.3E+3"; "00.0E+0" wants two leading
        // digits, so it also ends at 3.
        exponent = group > 1 ? int(std::floor(double(exponent) / group)) * group : exponent - (leading - 1);
        scaled /= std::pow(10.0, exponent);
        const double rounded = std::round(scaled * std::pow(10.0, fractionPlaces.size())) /
                               std::pow(10.0, fractionPlaces.size());
        // Rounding may add an integer digit: 9.999 under "0.00E+00" would show as "10.00E+00", so
        // the value is divided once more and the result is "1.00E+01".
        if (group == 1 && rounded >= std::pow(10.0, leading)) {
            scaled /= 10;
            ++exponent;
        }
        const QString digits = QString::number(std::abs(exponent));
        exponentText = QStringLiteral("E") +
                       (exponent < 0           ? QStringLiteral("-")
                        : exponentSign == u"+" ? QStringLiteral("+")
                                               : QString()) +
                       QString(std::max<qsizetype>(0, exponentPlaces.size() - digits.size()), u'0') + digits;
    }
    // A double holds about 17 significant digits, so writing out a larger number would show digits
    // it does not carry. general gives it an exponent instead.
    if (scaled >= 1e17) {
        return prefix + general(scaled) + suffix;
    }
    const QString fixed = QString::number(scaled, 'f', int(fractionPlaces.size()));
    const qsizetype point = fixed.indexOf(u'.');
    QString integerDigits = fillInteger(point < 0 ? fixed : fixed.left(point), integerPlaces);
    if (thousands) {
        // Leading spaces come from "?" places and are set aside, so that they are neither counted
        // nor separated by commas. Padding zeros are grouped like other digits: 12 under "0,000"
        // shows "0,012".
        const qsizetype spaces = integerDigits.size() - integerDigits.trimmed().size();
        integerDigits = integerDigits.left(spaces) + withThousands(integerDigits.mid(spaces));
    }
    QString shown = integerDigits;
    if (!fractionPlaces.isEmpty()) {
        shown += QStringLiteral(".") + fillFraction(fixed.mid(point + 1), fractionPlaces);
    } else if (hasPoint) {
        // A point with no places after it still shows: 5 under "0." gives "5.".
        shown += u'.';
    }
    return prefix + shown + exponentText + suffix;
}

// Rounds the serial value to the smallest unit that the code shows, splits it into a calendar day
// and a time of day, then writes the tokens in order. The part before the decimal point counts
// days and the rest is the fraction of a day, so 1.5 is noon of day 1.
QString SheetNumberFormat::formatDate(const QString& code, double value, bool date1904) {
    const QList<Token> tokens = tokenize(code);
    int fractionDigits = 0;
    bool twelveHours = false;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        twelveHours = twelveHours || tokens[at].kind == Token::Kind::meridiem;
        // Digit places count as fractions of a second only when they follow the point right after
        // an "s" run, as in "ss.00".
        if (tokens[at].kind == Token::Kind::point && at > 0 && tokens[at - 1].kind == Token::Kind::datePart &&
            tokens[at - 1].text.startsWith(u's')) {
            for (qsizetype digit = at + 1; digit < tokens.size() && tokens[digit].kind == Token::Kind::digit;
                 ++digit) {
                ++fractionDigits;
            }
        }
    }
    // Times are shown to the millisecond at most; further places in the code are skipped when the
    // seconds are written.
    fractionDigits = std::min(fractionDigits, 3);
    const double unitsPerDay = 86400.0 * std::pow(10.0, fractionDigits);
    // Rounding once, before the split, lets a carry run through all the units: 0.999999 is 86399.9
    // seconds, rounds to 86400 and becomes 0:00:00 of the next day, not a time with 60 seconds.
    const qint64 units = qint64(std::llround(value * unitsPerDay));
    const qint64 perSecond = qint64(std::pow(10.0, fractionDigits));
    const qint64 totalSeconds = units / perSecond;
    const qint64 subSecond = units % perSecond;
    const qint64 serialDay = totalSeconds / 86400;
    const qint64 secondOfDay = totalSeconds % 86400;
    const int hour = int(secondOfDay / 3600);
    const int minute = int(secondOfDay / 60 % 60);
    const int second = int(secondOfDay % 60);
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0;
    if (!date1904 && serialDay == 60) {
        // The day the 1900 system counts though the calendar has none.
        year = 1900;
        month = 2;
        day = 29;
        weekday = 2;
    } else if (!date1904 && serialDay == 0) {
        // Day 0 is what a bare time of day has, and its date shows as day zero of January: 0.5
        // under "yyyy-mm-dd h:mm" gives "1900-01-00 12:00".
        year = 1900;
        month = 1;
        day = 0;
        weekday = 6;
    } else {
        // The extra day 60 puts later serials one ahead of the calendar, hence the two epochs: 59
        // counts from December 31 to February 28, and 61 counts from December 30 to March 1. In
        // the 1904 system serial 0 is January 1, 1904 itself.
        const QDate epoch = date1904         ? QDate(1904, 1, 1)
                            : serialDay < 60 ? QDate(1899, 12, 31)
                                             : QDate(1899, 12, 30);
        const QDate date = epoch.addDays(serialDay);
        year = date.year();
        month = date.month();
        day = date.day();
        weekday = date.dayOfWeek() - 1;
    }
    QString shown;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        const Token& token = tokens[at];
        const QString& text = token.text;
        switch (token.kind) {
            case Token::Kind::datePart: {
                const QChar letter = text[0];
                if (letter == u'y') {
                    shown += text.size() <= 2 ? twoDigits(year % 100) : QString::number(year);
                } else if (letter == u'd') {
                    shown += text.size() == 1   ? QString::number(day)
                             : text.size() == 2 ? twoDigits(day)
                             : text.size() == 3 ? dayNames()[weekday].left(3)
                                                : dayNames()[weekday];
                } else if (letter == u'h') {
                    // Hours 0 and 12 both show as 12, so five past midnight under "h:mm AM/PM" is
                    // "12:05 AM". A marker anywhere in the section switches its hours to this
                    // form.
                    const int shownHour = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
                    shown += text.size() == 1 ? QString::number(shownHour) : twoDigits(shownHour);
                } else if (letter == u's') {
                    shown += text.size() == 1 ? QString::number(second) : twoDigits(second);
                    if (fractionDigits > 0 && at + 1 < tokens.size() &&
                        tokens[at + 1].kind == Token::Kind::point) {
                        shown += QStringLiteral(".%1").arg(subSecond, fractionDigits, 10, QLatin1Char('0'));
                        // Moves past the point and the places just written; the loop below then
                        // drops any places beyond the cap of three.
                        at += 1 + fractionDigits;
                        while (at + 1 < tokens.size() && tokens[at + 1].kind == Token::Kind::digit) {
                            ++at;
                        }
                    }
                } else if (letter == u'm') {
                    // Minutes after an hour or before a second, else the month.
                    bool minutes = false;
                    // Only the nearest date or elapsed token on each side decides, and separators
                    // are passed over. In "yyyy-mm-dd h:mm" the first "mm" has a year before it
                    // and a day after it, so it is the month; the second follows the hour.
                    for (qsizetype before = at - 1; before >= 0; --before) {
                        if (tokens[before].kind == Token::Kind::datePart ||
                            tokens[before].kind == Token::Kind::elapsed) {
                            minutes = tokens[before].text.contains(u'h');
                            break;
                        }
                    }
                    for (qsizetype after = at + 1; !minutes && after < tokens.size(); ++after) {
                        if (tokens[after].kind == Token::Kind::datePart ||
                            tokens[after].kind == Token::Kind::elapsed) {
                            minutes = tokens[after].text.contains(u's');
                            break;
                        }
                    }
                    if (minutes) {
                        shown += text.size() == 1 ? QString::number(minute) : twoDigits(minute);
                    } else {
                        const QString& name = monthNames()[month - 1];
                        // March shows as "3", "03", "Mar" and "March" for one to four letters, and
                        // as "M" for more.
                        shown += text.size() == 1   ? QString::number(month)
                                 : text.size() == 2 ? twoDigits(month)
                                 : text.size() == 3 ? name.left(3)
                                 : text.size() == 4 ? name
                                                    : name.left(1);
                    }
                }
                break;
            }
            case Token::Kind::elapsed: {
                // Elapsed units count the whole value, days included, and do not wrap at 24 or 60:
                // 1.5 under "[h]:mm:ss" shows "36:00:00".
                const qint64 elapsed = text[0] == u'h'   ? totalSeconds / 3600
                                       : text[0] == u'm' ? totalSeconds / 60
                                                         : totalSeconds;
                shown += QStringLiteral("%1").arg(elapsed, int(text.size()), 10, QLatin1Char('0'));
                break;
            }
            case Token::Kind::meridiem: {
                const bool afternoon = hour >= 12;
                QString marker = text.size() == 5 ? (afternoon ? QStringLiteral("PM") : QStringLiteral("AM"))
                                                  : (afternoon ? QStringLiteral("P") : QStringLiteral("A"));
                // The case follows the first letter of the marker in the code, so "am/pm" gives
                // "pm".
                shown += text[0].isLower() ? marker.toLower() : marker;
                break;
            }
            case Token::Kind::literal:
                shown += text;
                break;
            // In a date these are ordinary separators, as in "dd.mm.yyyy" or "d/m/yyyy".
            case Token::Kind::point:
            case Token::Kind::comma:
            case Token::Kind::slash:
            case Token::Kind::percent:
                shown += text;
                break;
            // Digit places that do not belong to a fraction of a second have no value to show in a
            // date and are dropped.
            case Token::Kind::digit:
            case Token::Kind::exponent:
            case Token::Kind::text:
            case Token::Kind::general:
                break;
        }
    }
    return shown;
}
