/*
 * Gives each vote operation two outside forms, a name and a byte. Both name conversions go through
 * one shared table, so they cannot disagree, while the byte conversions bypass it and rest on the
 * order of the enumerators.
 */
#include "data/models/vote_operation_type.h"

#include <array>

namespace {

using VoteOperationTypeEntry = EnumNames<VoteOperationType>::Entry;
constexpr std::array kVoteOperationTypeEntries{
    VoteOperationTypeEntry{VoteOperationType::upvote, "upvote"},
    VoteOperationTypeEntry{VoteOperationType::downvote, "downvote"},
    VoteOperationTypeEntry{VoteOperationType::removeVote, "removeVote"},
};

}  // namespace

const EnumNames<VoteOperationType>& voteOperationTypeNames() {
    static constexpr EnumNames<VoteOperationType> names("VoteOperationType", kVoteOperationTypeEntries);
    return names;
}

QString toString(VoteOperationType value) {
    return voteOperationTypeNames().nameOf(value);
}

std::optional<VoteOperationType> voteOperationTypeFromString(QStringView name) {
    return voteOperationTypeNames().valueOf(name);
}

// Upvote is 0, downvote 1 and removeVote 2. Reordering the enumerators would change the meaning of
// bytes already stored.
quint8 toStoredByte(VoteOperationType value) {
    return quint8(value);
}

// The cases must mirror toStoredByte by hand; 0 has no case of its own and reaches upvote through
// the default.
VoteOperationType voteOperationTypeFromStoredByte(quint8 byte) {
    switch (byte) {
        case 1:
            return VoteOperationType::downvote;
        case 2:
            return VoteOperationType::removeVote;
        default:
            return VoteOperationType::upvote;
    }
}
