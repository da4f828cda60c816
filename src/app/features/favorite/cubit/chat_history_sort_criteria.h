#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// The key the history list is sorted by.
enum class ChatHistorySortCriteria { name, updatedAt, createdAt, messageCount };

/// The value names in declaration order.
const EnumNames<ChatHistorySortCriteria>& chatHistorySortCriteriaNames();
/// The value name, for example "messageCount".
QString toString(ChatHistorySortCriteria value);
