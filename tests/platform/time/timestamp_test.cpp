/*
 * Pins how timestamps convert between ISO 8601 text, microseconds since the epoch and QDateTime. A
 * table of parse cases covers accepted and rejected forms, while separate tests cover local time,
 * writing, round trips and QDateTime. Most expectations are offsets from one base instant, so a
 * case shows just the part it changes.
 */
#include "platform/time/timestamp.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// 2024-05-01T10:20:30Z
constexpr qint64 kBaseMicros = 1'714'558'830'000'000;

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<qint64> micros;
};

class TimestampParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimestampParse, ReadsTheInstant) {
    const ParseCase& row = GetParam();
    const auto parsed = Timestamp::parseIso8601(QString::fromLatin1(row.text));
    // Stops the row when acceptance differs from the table, so the dereference below has a value
    // on both sides.
    ASSERT_EQ(parsed.has_value(), row.micros.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->microsecondsSinceEpoch(), *row.micros);
    }
}

// Forms the stored records and the backend write: text with three or six fraction digits,
// and the database's "+00:00" zone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampParse,
    ::testing::Values(ParseCase{"utc_no_fraction", "2024-05-01T10:20:30Z", kBaseMicros},
                      ParseCase{"millis", "2024-05-01T10:20:30.123Z", kBaseMicros + 123'000},
                      ParseCase{"micros", "2024-05-01T10:20:30.123456Z", kBaseMicros + 123'456},
                      ParseCase{"nanos_dropped", "2024-05-01T10:20:30.123456789Z", kBaseMicros + 123'456},
                      ParseCase{"one_digit", "2024-05-01T10:20:30.5Z", kBaseMicros + 500'000},
                      ParseCase{"database_zone", "2024-05-01T10:20:30.654321+00:00", kBaseMicros + 654'321},
                      ParseCase{"positive_offset", "2024-05-01T12:20:30+02:00", kBaseMicros},
                      ParseCase{"compact_offset", "2024-05-01T12:20:30+0200", kBaseMicros},
                      ParseCase{"hour_offset", "2024-05-01T07:20:30-03", kBaseMicros},
                      ParseCase{"space_separator", "2024-05-01 10:20:30Z", kBaseMicros},
                      ParseCase{"no_seconds", "2024-05-01T10:20Z", kBaseMicros - 30'000'000},
                      ParseCase{"date_only_utc", "2024-05-01Z",
                                kBaseMicros - (10 * 3600 + 20 * 60 + 30) * 1'000'000LL},
                      ParseCase{"before_epoch", "1969-12-31T23:59:59.999999Z", -1},
                      ParseCase{"empty", "", std::nullopt}, ParseCase{"garbage", "yesterday", std::nullopt},
                      ParseCase{"bad_month", "2024-13-01T00:00:00Z", std::nullopt},
                      ParseCase{"bad_day", "2023-02-29T00:00:00Z", std::nullopt},
                      ParseCase{"bad_hour", "2024-05-01T24:00:00Z", std::nullopt},
                      ParseCase{"empty_fraction", "2024-05-01T10:20:30.Z", std::nullopt},
                      ParseCase{"trailing_text", "2024-05-01T10:20:30Z tomorrow", std::nullopt},
                      ParseCase{"bad_zone", "2024-05-01T10:20:30+2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Timestamp, TextWithoutZoneIsLocalTime) {
    const auto parsed = Timestamp::parseIso8601(QStringLiteral("2024-05-01T10:20:30.000250"));
    ASSERT_TRUE(parsed.has_value());
    // The expected instant is built through the machine's own zone, so the test holds wherever it
    // runs.
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime);
    // QDateTime carries milliseconds at best, so the 250 microseconds are added after scaling.
    EXPECT_EQ(parsed->microsecondsSinceEpoch(), local.toMSecsSinceEpoch() * 1000 + 250);
}

// The digits below a millisecond choose the form: 123'000 leaves none and gives ".123", 123'456
// leaves 456 and gives ".123456". A whole second still gets ".000". The value -1 must borrow from
// the second before the epoch, giving 23:59:59.999999 rather than a negative fraction.
TEST(Timestamp, WritesUtcWithMillisAndMicrosOnlyWhenPresent) {
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(kBaseMicros).toIso8601(),
              QStringLiteral("2024-05-01T10:20:30.000Z"));
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(kBaseMicros + 123'000).toIso8601(),
              QStringLiteral("2024-05-01T10:20:30.123Z"));
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(kBaseMicros + 123'456).toIso8601(),
              QStringLiteral("2024-05-01T10:20:30.123456Z"));
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(-1).toIso8601(),
              QStringLiteral("1969-12-31T23:59:59.999999Z"));
}

TEST(Timestamp, TextReadsBackEqual) {
    // Covers the epoch, one microsecond after it, a full fraction, one microsecond more than a day
    // before the epoch, and the last microsecond of year 9999. The LL suffix keeps the list's
    // elements one type, which the braced list needs.
    for (qint64 micros :
         {qint64(0), qint64(1), kBaseMicros + 999'999, qint64(-86'400'000'001), 253'402'300'799'999'999LL}) {
        const Timestamp original = Timestamp::fromMicrosecondsSinceEpoch(micros);
        // Compares an optional with a value, so text that fails to parse counts as unequal and
        // fails too.
        EXPECT_EQ(Timestamp::parseIso8601(original.toIso8601()), original)
            << original.toIso8601().toStdString();
    }
}

TEST(Timestamp, ConvertsToAndFromQDateTime) {
    const QDateTime dateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), QTimeZone::utc());
    const Timestamp timestamp = Timestamp::fromDateTime(dateTime);
    EXPECT_EQ(timestamp.microsecondsSinceEpoch(), kBaseMicros + 123'000);
    // QDateTime equality compares instants; the 123 milliseconds fit its resolution, so nothing is
    // lost on the way back.
    EXPECT_EQ(timestamp.toDateTime(), dateTime);
}

}  // namespace
