/*
 * Declares the adapter through which the box store reads and writes BuildingBlock records.
 */
#pragma once

#include "data/models/building_block.h"

#include "platform/boxstore/typed_adapter.h"

/// BuildingBlock in five fields: 0 id, 1 content, 2 createdAt, 3 title, 4 sourceMessageId.
class BuildingBlockAdapter final : public TypedAdapter<BuildingBlock> {
public:
    // Must stay unchanged once records are stored, and differ from the other adapters' ids.
    static constexpr quint32 kTypeId = 20122;

    quint32 typeId() const override { return kTypeId; }

protected:
    BuildingBlock readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const BuildingBlock& block) const override;
};
