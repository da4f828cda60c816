/*
 * Stores a duration as one bare integer instead of numbered fields: 1.5 seconds is written as
 * 1500000 and read back as that many microseconds.
 */
#include "data/local/duration_adapter.h"

#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_writer.h"

std::chrono::microseconds DurationAdapter::readRecord(BoxReader& reader) const {
    return std::chrono::microseconds(reader.readValue().toInt());
}

void DurationAdapter::writeRecord(BoxWriter& writer, const std::chrono::microseconds& duration) const {
    writer.writeValue(BoxValue::fromInt(duration.count()));
}
