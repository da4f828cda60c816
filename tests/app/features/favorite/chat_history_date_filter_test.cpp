// The history list's date periods, counted in the calendar days of a fixed zone.

#include "features/favorite/cubit/chat_history_date_filter.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs a moment of looking with the date of a chat; berlinTime turns both texts into
// instants and matchesDate judges them. A filter left out of the matching set must reject the
// date. The filter "all" stands in no row, because the test expects it to match whatever the row
// says.
struct DatePeriodCase {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold just
    // letters, digits and underscores, which is what GoogleTest accepts.
    const char* name;
    /// Local times in Europe/Berlin, "yyyy-MM-dd HH:mm:ss.zzz".
    const char* now;
    // May lie after now: the row "tomorrow" sets 11 March against 10 March and still expects
    // today, this week and this month.
    const char* date;
    /// Every filter the date matches; the others must not.
    QSet<ChatHistoryDateFilter> matching;
};

// Takes the date and the clock time out of the parsed value and binds them to Berlin, so the zone
// that fromString assumes, the machine's own, is dropped. In winter Berlin is an hour ahead of
// UTC: "2025-03-10 00:00:00.000" becomes 23:00 UTC on 9 March.
Timestamp berlinTime(const char* text) {
    const QDateTime local =
        QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // ASSERT_TRUE cannot stand here, since it returns without a value and this function must
    // return a Timestamp. A malformed text is therefore reported and the function runs on.
    EXPECT_TRUE(local.isValid()) << text;
    return Timestamp::fromDateTime(QDateTime(local.date(), local.time(), QTimeZone("Europe/Berlin")));
}

class ChatHistoryDateFilterTest : public ::testing::TestWithParam<DatePeriodCase> {};

TEST_P(ChatHistoryDateFilterTest, MatchesExactlyThePeriodsOfTheDate) {
    const DatePeriodCase& row = GetParam();
    // Day borders depend on the zone. In the row of the long Sunday, midnight of 27 October less
    // 24 hours is 01:00 summer time on the 26th, so 00:30 counts as yesterday only if calendar
    // days are stepped, not hours.
    const QTimeZone berlin("Europe/Berlin");
    // On a system without data for this zone every row would fail with misleading results, so the
    // test stops here.
    ASSERT_TRUE(berlin.isValid());
    // Walking the name table instead of a list kept here means that a filter added to the table is
    // at once checked against each row.
    for (const QString& filterName : chatHistoryDateFilterNames().names()) {
        const ChatHistoryDateFilter filter = *chatHistoryDateFilterNames().valueOf(filterName);
        // Comparing two booleans catches a missing match as well as a surplus one. For Sunday 9
        // March at 23:59:59.999, seen on Monday the 10th, yesterday and this month must be true,
        // while this week must be false because the week begins on Monday.
        EXPECT_EQ(matchesDate(filter, berlinTime(row.date), berlinTime(row.now), berlin),
                  filter == ChatHistoryDateFilter::all || row.matching.contains(filter))
            << filterName.toStdString();
    }
}

using F = ChatHistoryDateFilter;
// 10 March 2025 is a Monday; summer time ends on Sunday 26 October 2025, a day of 25 hours.
INSTANTIATE_TEST_SUITE_P(Rows, ChatHistoryDateFilterTest,
                         ::testing::Values(DatePeriodCase{"monday_midnight",
                                                          "2025-03-10 10:00:00.000",
                                                          "2025-03-10 00:00:00.000",
                                                          {F::today, F::thisWeek, F::thisMonth}},
                                           DatePeriodCase{"sunday_last_millisecond",
                                                          "2025-03-10 10:00:00.000",
                                                          "2025-03-09 23:59:59.999",
                                                          {F::yesterday, F::thisMonth}},
                                           DatePeriodCase{"saturday_is_not_yesterday",
                                                          "2025-03-10 10:00:00.000",
                                                          "2025-03-08 23:59:59.999",
                                                          {F::thisMonth}},
                                           DatePeriodCase{"tomorrow",
                                                          "2025-03-10 10:00:00.000",
                                                          "2025-03-11 09:00:00.000",
                                                          {F::today, F::thisWeek, F::thisMonth}},
                                           DatePeriodCase{"sunday_is_in_its_own_week",
                                                          "2025-03-16 10:00:00.000",
                                                          "2025-03-10 00:00:00.000",
                                                          {F::thisWeek, F::thisMonth}},
                                           DatePeriodCase{"first_of_december_in_january",
                                                          "2025-01-15 10:00:00.000",
                                                          "2024-12-01 00:00:00.000",
                                                          {F::lastMonth}},
                                           DatePeriodCase{"end_of_december_in_january",
                                                          "2025-01-15 10:00:00.000",
                                                          "2024-12-31 23:59:59.999",
                                                          {F::lastMonth}},
                                           DatePeriodCase{"end_of_november_in_january",
                                                          "2025-01-15 10:00:00.000",
                                                          "2024-11-30 23:59:00.000",
                                                          {F::older}},
                                           DatePeriodCase{"first_of_this_month",
                                                          "2025-01-15 10:00:00.000",
                                                          "2025-01-01 00:00:00.000",
                                                          {F::thisMonth}},
                                           DatePeriodCase{"first_hour_of_a_long_sunday",
                                                          "2025-10-27 10:00:00.000",
                                                          "2025-10-26 00:30:00.000",
                                                          {F::yesterday, F::thisMonth}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
