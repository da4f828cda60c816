#pragma once

#include "data/models/cached_public_chat.h"

#include "platform/boxstore/typed_adapter.h"

/// CachedPublicChat in nine fields: 0 chat (through PublicChatAdapter, which must be registered too),
/// 1 cachedAt, 2 page, 3 isModified, 4 originalVoteCount, 5 originalIsVoted, 6 originalUpvoteCount,
/// 7 originalDownvoteCount, 8 originalUserVoteType. VoteType has no adapter of its own, so field 8 holds
/// the value's name as text; a name that is no VoteType fails the read. The integers are read from any
/// stored number, truncated.
class CachedPublicChatAdapter final : public TypedAdapter<CachedPublicChat> {
public:
    static constexpr quint32 kTypeId = 7;

    quint32 typeId() const override { return kTypeId; }

protected:
    CachedPublicChat readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const CachedPublicChat& cached) const override;
};
