/*
 * Decides whether a time belongs to a chosen calendar period, and gives the periods their text
 * names. matchesDate() turns the current time into a day of the zone, derives from it the
 * midnights that bound a period, and compares the date with them. A lower bound belongs to its
 * period and an upper bound to the next one.
 */
#include "features/favorite/cubit/chat_history_date_filter.h"

#include <QDate>
#include <QDateTime>

#include <array>

namespace {

using DateFilterEntry = EnumNames<ChatHistoryDateFilter>::Entry;
constexpr std::array kDateFilterEntries{
    DateFilterEntry{ChatHistoryDateFilter::all, "all"},
    DateFilterEntry{ChatHistoryDateFilter::today, "today"},
    DateFilterEntry{ChatHistoryDateFilter::yesterday, "yesterday"},
    DateFilterEntry{ChatHistoryDateFilter::thisWeek, "thisWeek"},
    DateFilterEntry{ChatHistoryDateFilter::thisMonth, "thisMonth"},
    DateFilterEntry{ChatHistoryDateFilter::lastMonth, "lastMonth"},
    DateFilterEntry{ChatHistoryDateFilter::older, "older"},
};

// Days are counted on the calendar, not as 24 hours, so a change to or from summer time moves no
// chat into the wrong day.
Timestamp startOfDayIn(const QDate& day, const QTimeZone& zone) {
    return Timestamp::fromDateTime(day.startOfDay(zone));
}

}  // namespace

const EnumNames<ChatHistoryDateFilter>& chatHistoryDateFilterNames() {
    static constexpr EnumNames<ChatHistoryDateFilter> names("ChatHistoryDateFilter", kDateFilterEntries);
    return names;
}

QString toString(ChatHistoryDateFilter value) {
    return chatHistoryDateFilterNames().nameOf(value);
}

bool matchesDate(ChatHistoryDateFilter filter, Timestamp date, Timestamp now, const QTimeZone& zone) {
    // The day is taken after the conversion: 23:30 UTC is already tomorrow in a zone two hours
    // ahead.
    const QDate today = now.toDateTime().toTimeZone(zone).date();
    const QDate firstOfThisMonth(today.year(), today.month(), 1);
    // From January this gives 1 December of the year before.
    const QDate firstOfLastMonth = firstOfThisMonth.addMonths(-1);
    const Timestamp midnight = startOfDayIn(today, zone);
    switch (filter) {
        case ChatHistoryDateFilter::all:
            return true;
        case ChatHistoryDateFilter::today:
            return date >= midnight;
        case ChatHistoryDateFilter::yesterday:
            return date >= startOfDayIn(today.addDays(-1), zone) && date < midnight;
        case ChatHistoryDateFilter::thisWeek:
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 1 - 3 =
            // -2 days and a Monday stays.
            return date >= startOfDayIn(today.addDays(1 - today.dayOfWeek()), zone);
        case ChatHistoryDateFilter::thisMonth:
            return date >= startOfDayIn(firstOfThisMonth, zone);
        case ChatHistoryDateFilter::lastMonth:
            return date >= startOfDayIn(firstOfLastMonth, zone) &&
                   date < startOfDayIn(firstOfThisMonth, zone);
        case ChatHistoryDateFilter::older:
            return date < startOfDayIn(firstOfLastMonth, zone);
    }
    // Reached only by a value outside the enum, which filters nothing.
    return true;
}
