#pragma once

#include "data/models/public_chat_cache_metadata.h"

#include "platform/boxstore/typed_adapter.h"

/// PublicChatCacheMetadata in five fields: 0 lastRefresh, 1 totalPages, 2 hasMorePages, 3 expiryMinutes,
/// 4 version. The integers are read from any stored number, truncated.
class PublicChatCacheMetadataAdapter final : public TypedAdapter<PublicChatCacheMetadata> {
public:
    static constexpr quint32 kTypeId = 1;

    quint32 typeId() const override { return kTypeId; }

protected:
    PublicChatCacheMetadata readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const PublicChatCacheMetadata& metadata) const override;
};
