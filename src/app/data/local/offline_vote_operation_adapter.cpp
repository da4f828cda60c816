/*
 * Maps an offline vote operation to numbered record fields and back through RecordCodec. The field
 * numbers in both methods must agree and keep their meaning, since records already stored are read
 * back by number.
 */
#include "data/local/offline_vote_operation_adapter.h"

#include "data/local/record_codec.h"

// Id, chatId, operation and queuedAt are required, so a record without one of them throws. Absent
// counts read as 0 retries and at most 3. A stored 2.9 is read as 2, while a number outside int's
// range throws.
OfflineVoteOperation OfflineVoteOperationAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("OfflineVoteOperation"));
    return OfflineVoteOperation{
        .id = fields.text(0),
        .chatId = fields.text(1),
        .operation = fields.record<VoteOperationType>(2),
        .queuedAt = fields.dateTime(3),
        .retryCount = fields.toInt(4, fields.numberOr(4, 0)),
        .maxRetries = fields.toInt(5, fields.numberOr(5, 3)),
        .lastError = fields.optionalText(6),
    };
}

void OfflineVoteOperationAdapter::writeRecord(BoxWriter& writer,
                                              const OfflineVoteOperation& operation) const {
    RecordCodec::write(writer, {
                                   {0, RecordCodec::text(operation.id)},
                                   {1, RecordCodec::text(operation.chatId)},
                                   {2, BoxValue::fromRecord(operation.operation)},
                                   {3, RecordCodec::dateTime(operation.queuedAt)},
                                   {4, BoxValue::fromInt(operation.retryCount)},
                                   {5, BoxValue::fromInt(operation.maxRetries)},
                                   {6, RecordCodec::text(operation.lastError)},
                               });
}
