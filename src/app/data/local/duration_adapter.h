#pragma once

#include "platform/boxstore/typed_adapter.h"

#include <chrono>

/// A duration as one integer of the store: its whole microseconds.
class DurationAdapter final : public TypedAdapter<std::chrono::microseconds> {
public:
    static constexpr quint32 kTypeId = 11;

    quint32 typeId() const override { return kTypeId; }

protected:
    std::chrono::microseconds readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const std::chrono::microseconds& duration) const override;
};
