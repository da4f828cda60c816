#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// A vote change queued while offline.
enum class VoteOperationType { upvote, downvote, removeVote };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<VoteOperationType>& voteOperationTypeNames();
/// The value name, for example "upvote".
QString toString(VoteOperationType value);
/// The value of exactly that name; nothing for any other text.
std::optional<VoteOperationType> voteOperationTypeFromString(QStringView name);

/// The one byte a stored value is written as: its position.
quint8 toStoredByte(VoteOperationType value);
/// Reads a stored byte: 1 is downvote, 2 removeVote, every other byte upvote.
VoteOperationType voteOperationTypeFromStoredByte(quint8 byte);
