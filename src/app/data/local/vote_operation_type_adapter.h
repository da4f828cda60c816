#pragma once

#include "data/models/vote_operation_type.h"

#include "platform/boxstore/typed_adapter.h"

/// VoteOperationType as one raw byte: 0 upvote, 1 downvote, 2 removeVote; any other byte reads as upvote.
class VoteOperationTypeAdapter final : public TypedAdapter<VoteOperationType> {
public:
    static constexpr quint32 kTypeId = 3;

    quint32 typeId() const override { return kTypeId; }

protected:
    VoteOperationType readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const VoteOperationType& operation) const override;
};
