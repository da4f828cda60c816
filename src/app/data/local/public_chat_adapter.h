#pragma once

#include "data/models/public_chat.h"

#include "platform/boxstore/typed_adapter.h"

/// PublicChat in fourteen fields: 0 id, 1 chatId, 2 title, 3 preview, 4 authorId, 5 authorName,
/// 6 authorAvatar, 7 voteCount, 8 commentCount, 9 createdAt, 10 madePublicAt, 11 isVotedByCurrentUser,
/// 12 tags, 13 isActive. The vote breakdown, the user's vote type and approve are not stored and read back
/// as their defaults.
class PublicChatAdapter final : public TypedAdapter<PublicChat> {
public:
    static constexpr quint32 kTypeId = 4;

    quint32 typeId() const override { return kTypeId; }

protected:
    PublicChat readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const PublicChat& chat) const override;
};
