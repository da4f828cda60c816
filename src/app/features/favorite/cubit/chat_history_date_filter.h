#pragma once

#include "core/helpers/enum_names.h"
#include "platform/time/timestamp.h"

#include <QString>
#include <QTimeZone>

/// Which last-activity dates the history list keeps.
enum class ChatHistoryDateFilter { all, today, yesterday, thisWeek, thisMonth, lastMonth, older };

/// The value names in declaration order.
const EnumNames<ChatHistoryDateFilter>& chatHistoryDateFilterNames();
/// The value name, for example "thisWeek".
QString toString(ChatHistoryDateFilter value);

/// Whether `date` falls in the period `filter` names, counted in calendar days of `zone` around `now`:
/// `today` from today's midnight, `yesterday` the day before it, `thisWeek` from Monday's midnight,
/// `thisMonth` from the 1st, `lastMonth` the whole previous month, `older` before that. Dates after
/// `now` count for `today`, `thisWeek` and `thisMonth`.
bool matchesDate(ChatHistoryDateFilter filter, Timestamp date, Timestamp now,
                 const QTimeZone& zone = QTimeZone::systemTimeZone());
