/*
 * Splits a text at its braces in two ways. The strict parse stops at the first malformed mark and
 * reports its index. The lenient format builds its result in one pass and copies whatever it can't
 * fill in as it stands, so it has no failure result.
 */
#include "l10n/message_pattern.h"

std::optional<QList<MessagePattern::Piece>> MessagePattern::parse(QStringView pattern, QString* error) {
    QList<Piece> pieces;
    qsizetype position = 0;
    while (position < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', position);
        const qsizetype close = pattern.indexOf(u'}', position);
        if (open < 0 && close < 0) {
            pieces.append({pattern.mid(position).toString(), false});
            break;
        }
        // A closing brace comes first: in "a}b{c}" close is 1 and open is 3, so the error names 1.
        if (open < 0 || (close >= 0 && close < open)) {
            if (error) {
                *error = QStringLiteral("unmatched '}' at %1").arg(close);
            }
            return std::nullopt;
        }
        const qsizetype end = pattern.indexOf(u'}', open);
        const qsizetype nested = pattern.indexOf(u'{', open + 1);
        // A second opening brace before the end means the first was left open: "{a{b}" has open 0,
        // nested 2 and end 4, and the error names 0.
        if (end < 0 || (nested >= 0 && nested < end)) {
            if (error) {
                *error = QStringLiteral("unmatched '{' at %1").arg(open);
            }
            return std::nullopt;
        }
        if (end == open + 1) {
            if (error) {
                *error = QStringLiteral("empty parameter name at %1").arg(open);
            }
            return std::nullopt;
        }
        if (open > position) {
            pieces.append({pattern.mid(position, open - position).toString(), false});
        }
        // For "Hi {name}!" open is 3 and end is 8, which gives "Hi ", the parameter "name" and,
        // from position 9, "!".
        pieces.append({pattern.mid(open + 1, end - open - 1).toString(), true});
        position = end + 1;
    }
    return pieces;
}

QString MessagePattern::format(QStringView pattern, std::initializer_list<Argument> arguments) {
    QString result;
    qsizetype position = 0;
    while (position < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', position);
        const qsizetype end = open < 0 ? -1 : pattern.indexOf(u'}', open);
        if (end < 0) {
            result += pattern.mid(position);
            break;
        }
        result += pattern.mid(position, open - position);
        const QStringView name = pattern.mid(open + 1, end - open - 1);
        const auto* argument =
            std::find_if(arguments.begin(), arguments.end(),
                         [name](const Argument& candidate) { return candidate.first == name; });
        if (argument == arguments.end()) {
            result += pattern.mid(open, end - open + 1);
        } else {
            // The value isn't scanned again, so braces inside an argument come out as plain
            // characters.
            result += argument->second;
        }
        position = end + 1;
    }
    return result;
}
