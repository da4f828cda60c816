#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// One user's vote on a public chat.
enum class VoteType { upvote, downvote };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<VoteType>& voteTypeNames();
/// The value name, for example "upvote".
QString toString(VoteType value);
/// The value of exactly that name; nothing for any other text.
std::optional<VoteType> voteTypeFromString(QStringView name);
