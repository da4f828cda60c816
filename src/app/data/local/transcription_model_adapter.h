#pragma once

#include "data/models/transcription_model.h"

#include "platform/boxstore/typed_adapter.h"

/// TranscriptionModel in eight fields: 0 id, 1 text, 2 createdAt, 3 recordingDuration (through
/// DurationAdapter), 4 textLength, 5 audioFilePath, 6 retranscriptionCount, 7 lastRetranscriptionAt.
class TranscriptionModelAdapter final : public TypedAdapter<TranscriptionModel> {
public:
    static constexpr quint32 kTypeId = 10;

    quint32 typeId() const override { return kTypeId; }

protected:
    TranscriptionModel readRecord(BoxReader& reader) const override;
    void writeRecord(BoxWriter& writer, const TranscriptionModel& model) const override;
};
