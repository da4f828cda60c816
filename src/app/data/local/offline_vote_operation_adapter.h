#pragma once

#include "data/models/offline_vote_operation.h"

#include "platform/boxstore/typed_adapter.h"

/// OfflineVoteOperation in seven fields: 0 id, 1 chatId, 2 operation (through VoteOperationTypeAdapter),
/// 3 queuedAt, 4 retryCount, 5 maxRetries, 6 lastError. The counts are read from any stored number,
/// truncated.
class OfflineVoteOperationAdapter final : public TypedAdapter<OfflineVoteOperation> {
public:
    static constexpr quint32 kTypeId = 2;

    quint32 typeId() const override { return kTypeId; }

protected:
    OfflineVoteOperation readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const OfflineVoteOperation& operation) const override;
};
