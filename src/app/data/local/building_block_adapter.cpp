/*
 * Turns a BuildingBlock into a record of five numbered fields and back, leaving the encoding to
 * RecordCodec. Title and source message id are optional; the other three are read without a
 * fallback.
 */
#include "data/local/building_block_adapter.h"

#include "data/local/record_codec.h"

BuildingBlock BuildingBlockAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("BuildingBlock"));
    return BuildingBlock{
        .id = fields.text(0),
        .content = fields.text(1),
        .createdAt = fields.dateTime(2),
        .title = fields.optionalText(3),
        .sourceMessageId = fields.optionalText(4),
    };
}

// The numbers here must match those in readRecord(): swapping two would load existing records into
// the wrong members.
void BuildingBlockAdapter::writeRecord(BoxWriter& writer, const BuildingBlock& block) const {
    RecordCodec::write(writer, {
                                   {0, RecordCodec::text(block.id)},
                                   {1, RecordCodec::text(block.content)},
                                   {2, RecordCodec::dateTime(block.createdAt)},
                                   {3, RecordCodec::text(block.title)},
                                   {4, RecordCodec::text(block.sourceMessageId)},
                               });
}
