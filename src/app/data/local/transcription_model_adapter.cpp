/*
 * Turns a TranscriptionModel into a record of numbered fields and back. Both directions go through
 * RecordCodec and agree only by the field numbers, so a number and its kind of value must match in
 * readRecord and writeRecord, and must not be reused while stored records still carry the old
 * meaning.
 */
#include "data/local/transcription_model_adapter.h"

#include "data/local/record_codec.h"

TranscriptionModel TranscriptionModelAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("TranscriptionModel"));
    // Field 6 falls back to 0, and fields 5 and 7 may come back unset; the others are asked for
    // without a fallback.
    return TranscriptionModel{
        .id = fields.text(0),
        .text = fields.text(1),
        .createdAt = fields.dateTime(2),
        .recordingDuration = fields.record<std::chrono::microseconds>(3),
        .textLength = fields.number(4),
        .audioFilePath = fields.optionalText(5),
        .retranscriptionCount = fields.numberOr(6, 0),
        .lastRetranscriptionAt = fields.optionalDateTime(7),
    };
}

void TranscriptionModelAdapter::writeRecord(BoxWriter& writer, const TranscriptionModel& model) const {
    RecordCodec::write(writer, {
                                   {0, RecordCodec::text(model.id)},
                                   {1, RecordCodec::text(model.text)},
                                   {2, RecordCodec::dateTime(model.createdAt)},
                                   {3, BoxValue::fromRecord(model.recordingDuration)},
                                   {4, BoxValue::fromInt(model.textLength)},
                                   {5, RecordCodec::text(model.audioFilePath)},
                                   {6, BoxValue::fromInt(model.retranscriptionCount)},
                                   {7, RecordCodec::dateTime(model.lastRetranscriptionAt)},
                               });
}
