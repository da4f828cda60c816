/*
 * Converts votes to their names and back through one table of entries, which serves both
 * directions; a new enumerator needs an entry there to have a name.
 */
#include "data/models/vote_type.h"

#include <array>

namespace {

using VoteTypeEntry = EnumNames<VoteType>::Entry;
constexpr std::array kVoteTypeEntries{
    VoteTypeEntry{VoteType::upvote, "upvote"},
    VoteTypeEntry{VoteType::downvote, "downvote"},
};

}  // namespace

const EnumNames<VoteType>& voteTypeNames() {
    static constexpr EnumNames<VoteType> names("VoteType", kVoteTypeEntries);
    return names;
}

QString toString(VoteType value) {
    return voteTypeNames().nameOf(value);
}

std::optional<VoteType> voteTypeFromString(QStringView name) {
    return voteTypeNames().valueOf(name);
}
