/*
 * Stores a vote operation as a single byte without field numbers, so both conversions must keep
 * agreeing on each byte's meaning.
 */
#include "data/local/vote_operation_type_adapter.h"

#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_writer.h"

VoteOperationType VoteOperationTypeAdapter::readRecord(BoxReader& reader) const {
    return voteOperationTypeFromStoredByte(reader.readByte());
}

void VoteOperationTypeAdapter::writeRecord(BoxWriter& writer, const VoteOperationType& operation) const {
    writer.writeByte(toStoredByte(operation));
}
