/*
 * Maps the cache metadata of public chats to numbered record fields and back through RecordCodec,
 * with the same numbers in both directions.
 */
#include "data/local/public_chat_cache_metadata_adapter.h"

#include "data/local/record_codec.h"

// Only lastRefresh is required. The other fields fall back when missing or null: 0 pages, more
// pages expected, 15 minutes, version 1. A stored 15.7 minutes is read as 15, but a text in that
// place throws and does not take the fallback.
PublicChatCacheMetadata PublicChatCacheMetadataAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("PublicChatCacheMetadata"));
    return PublicChatCacheMetadata{
        .lastRefresh = fields.dateTime(0),
        .totalPages = fields.toInt(1, fields.numberOr(1, 0)),
        .hasMorePages = fields.booleanOr(2, true),
        .expiryMinutes = fields.toInt(3, fields.numberOr(3, 15)),
        .version = fields.toInt(4, fields.numberOr(4, 1)),
    };
}

void PublicChatCacheMetadataAdapter::writeRecord(BoxWriter& writer,
                                                 const PublicChatCacheMetadata& metadata) const {
    RecordCodec::write(writer, {
                                   {0, RecordCodec::dateTime(metadata.lastRefresh)},
                                   {1, BoxValue::fromInt(metadata.totalPages)},
                                   {2, BoxValue::fromBool(metadata.hasMorePages)},
                                   {3, BoxValue::fromInt(metadata.expiryMinutes)},
                                   {4, BoxValue::fromInt(metadata.version)},
                               });
}
