/*
 * Turns a CachedPublicChat into nine numbered fields and back through RecordCodec, with the chat
 * nested as a record of its own. The vote type takes a detour through its name, checked on the way
 * in by readVoteType(). Writing passes on all nine fields, the unset ones as empty optionals.
 */
#include "data/local/cached_public_chat_adapter.h"

#include "data/local/record_codec.h"

#include "platform/boxstore/box_error.h"

namespace {

constexpr quint8 kVoteTypeField = 8;

// Nullopt means that no vote type was stored. An unknown name throws instead of passing as
// nullopt, so damaged data is not mistaken for a chat without a vote.
std::optional<VoteType> readVoteType(const RecordFields& fields) {
    const std::optional<QString> name = fields.optionalText(kVoteTypeField);
    if (!name) {
        return std::nullopt;
    }
    const std::optional<VoteType> voteType = voteTypeFromString(*name);
    if (!voteType) {
        throw BoxError(BoxError::Kind::format,
                       QStringLiteral("CachedPublicChat: field %1 holds \"%2\", which is no VoteType")
                           .arg(kVoteTypeField)
                           .arg(*name));
    }
    return voteType;
}

}  // namespace

CachedPublicChat CachedPublicChatAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("CachedPublicChat"));
    // A missing page becomes 0 and a missing isModified false. The original values stay empty when
    // missing, which keeps "not recorded" apart from a real 0 or false.
    return CachedPublicChat{
        .chat = fields.record<PublicChat>(0),
        .cachedAt = fields.dateTime(1),
        .page = fields.toInt(2, fields.numberOr(2, 0)),
        .isModified = fields.booleanOr(3, false),
        .originalVoteCount = fields.toInt(4, fields.optionalNumber(4)),
        .originalIsVoted = fields.optionalBoolean(5),
        .originalUpvoteCount = fields.toInt(6, fields.optionalNumber(6)),
        .originalDownvoteCount = fields.toInt(7, fields.optionalNumber(7)),
        .originalUserVoteType = readVoteType(fields),
    };
}

void CachedPublicChatAdapter::writeRecord(BoxWriter& writer, const CachedPublicChat& cached) const {
    // The name written here must be one that voteTypeFromString() accepts, or the record can no
    // longer be read.
    const std::optional<QString> voteTypeName =
        cached.originalUserVoteType ? std::optional(toString(*cached.originalUserVoteType)) : std::nullopt;
    RecordCodec::write(writer, {
                                   {0, BoxValue::fromRecord(cached.chat)},
                                   {1, RecordCodec::dateTime(cached.cachedAt)},
                                   {2, BoxValue::fromInt(cached.page)},
                                   {3, BoxValue::fromBool(cached.isModified)},
                                   {4, RecordCodec::integer(cached.originalVoteCount)},
                                   {5, RecordCodec::boolean(cached.originalIsVoted)},
                                   {6, RecordCodec::integer(cached.originalUpvoteCount)},
                                   {7, RecordCodec::integer(cached.originalDownvoteCount)},
                                   {kVoteTypeField, RecordCodec::text(voteTypeName)},
                               });
}
