/*
 * Converts between a count of microseconds since 1970 and two other forms, Qt date-times and
 * ISO-8601 text. The parser walks one cursor, `pos`, through the trimmed text; `readDigits` and
 * `consume` leave it where it was when they fail, so optional parts can be tried in turn. Text
 * with a zone becomes a count by integer arithmetic, while text without one goes through Qt's
 * local time. Formatting splits the count back into day and time of day, rounding down so that
 * instants before 1970 fall on the right date.
 */
#include "platform/time/timestamp.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;
const qint64 kEpochJulianDay = QDate(1970, 1, 1).toJulianDay();

// Reads exactly `count` digits at `pos`, moving past them.
std::optional<int> readDigits(QStringView text, qsizetype& pos, int count) {
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        // `isDigit` also accepts decimal digits of other scripts, whose codes lie above '9'; the
        // second test refuses them, since the subtraction below works for '0' to '9' only.
        if (!c.isDigit() || c.unicode() > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    pos += count;
    return value;
}

bool consume(QStringView text, qsizetype& pos, char expected) {
    if (pos < text.size() && text[pos] == QLatin1Char(expected)) {
        ++pos;
        return true;
    }
    return false;
}

// The zone's offset from UTC in seconds; nothing when the zone text is malformed.
std::optional<int> readZoneOffset(QStringView text, qsizetype& pos) {
    if (consume(text, pos, 'Z') || consume(text, pos, 'z')) {
        return 0;
    }
    const bool negative = pos < text.size() && text[pos] == QLatin1Char('-');
    if (!consume(text, pos, '+') && !consume(text, pos, '-')) {
        return std::nullopt;
    }
    const auto hours = readDigits(text, pos, 2);
    if (!hours || *hours > 23) {
        return std::nullopt;
    }
    int minutes = 0;
    // "-0530" gives hours 5 and minutes 30, so -(18000 + 1800) = -19800. Once a colon is there,
    // two digits must follow.
    if (pos < text.size()) {
        consume(text, pos, ':');
        const auto readMinutes = readDigits(text, pos, 2);
        if (!readMinutes || *readMinutes > 59) {
            return std::nullopt;
        }
        minutes = *readMinutes;
    }
    const int offset = *hours * 3600 + minutes * 60;
    return negative ? -offset : offset;
}

// Rounds down for a positive divisor, where plain division rounds toward zero: for -1 and 1000 the
// quotient is 0 and the remainder -1, so the result is -1.
qint64 floorDiv(qint64 value, qint64 divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

}  // namespace

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
    return Timestamp(dateTime.toMSecsSinceEpoch() * 1000);
}

QDateTime Timestamp::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, 1000), QTimeZone::utc());
}

std::optional<Timestamp> Timestamp::parseIso8601(QStringView text) {
    text = text.trimmed();
    qsizetype pos = 0;
    const auto year = readDigits(text, pos, 4);
    if (!year || !consume(text, pos, '-')) {
        return std::nullopt;
    }
    const auto month = readDigits(text, pos, 2);
    if (!month || !consume(text, pos, '-')) {
        return std::nullopt;
    }
    const auto day = readDigits(text, pos, 2);
    if (!day || !QDate::isValid(*year, *month, *day)) {
        return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0;
    qint64 fraction = 0;
    if (consume(text, pos, 'T') || consume(text, pos, 't') || consume(text, pos, ' ')) {
        const auto readHour = readDigits(text, pos, 2);
        if (!readHour || !consume(text, pos, ':')) {
            return std::nullopt;
        }
        const auto readMinute = readDigits(text, pos, 2);
        if (!readMinute) {
            return std::nullopt;
        }
        hour = *readHour;
        minute = *readMinute;
        if (consume(text, pos, ':')) {
            const auto readSecond = readDigits(text, pos, 2);
            if (!readSecond) {
                return std::nullopt;
            }
            second = *readSecond;
            if (consume(text, pos, '.') || consume(text, pos, ',')) {
                int digits = 0;
                while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() <= '9') {
                    if (digits < 6) {
                        fraction = fraction * 10 + (text[pos].unicode() - '0');
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0) {
                    return std::nullopt;
                }
                // Scales a short fraction to microseconds: ".5" is read as 5 with one digit and
                // becomes 500000.
                for (; digits < 6; ++digits) {
                    fraction *= 10;
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
    }
    const QDate date(*year, *month, *day);
    const qint64 secondsOfDay = hour * 3600 + minute * 60 + second;
    std::optional<int> offset;
    if (pos < text.size()) {
        offset = readZoneOffset(text, pos);
        if (!offset || pos != text.size()) {
            return std::nullopt;
        }
    }
    if (!offset) {
        // Qt applies the local offset in force on that date. It counts in milliseconds, so the
        // fraction is added afterwards to keep all six digits.
        const QDateTime local(date, QTime(hour, minute, second), Qt::LocalTime);
        return Timestamp(local.toMSecsSinceEpoch() * 1000 + fraction);
    }
    const qint64 days = date.toJulianDay() - kEpochJulianDay;
    // Local time is UTC plus the offset, hence the subtraction: 10:20 at +02:00 is 37200 - 7200 =
    // 30000 seconds, 08:20 UTC. A negative difference falls into the day before.
    return Timestamp(days * kMicrosPerDay + (secondsOfDay - *offset) * kMicrosPerSecond + fraction);
}

QString Timestamp::toIso8601() const {
    // For a count of -1 the day is -1 and the rest 86399999999, which prints as
    // 1969-12-31T23:59:59.999999Z.
    const qint64 days = floorDiv(m_micros, kMicrosPerDay);
    const qint64 microsOfDay = m_micros - days * kMicrosPerDay;
    const QDate date = QDate::fromJulianDay(days + kEpochJulianDay);
    const qint64 seconds = microsOfDay / kMicrosPerSecond;
    const qint64 micros = microsOfDay % kMicrosPerSecond;
    QString text =
        QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                          int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60), int(micros / 1000));
    if (micros % 1000 != 0) {
        text += QString::asprintf("%03d", int(micros % 1000));
    }
    return text + QLatin1Char('Z');
}
