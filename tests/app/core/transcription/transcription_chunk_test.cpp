/*
 * Checks that a TranscriptionChunk survives the way to JSON and back, and how it prints.
 */
#include "data/models/transcription_chunk.h"
#include "core/json/json_read_error.h"

#include <gtest/gtest.h>

namespace {

// The timestamp is 1 h, 2 min, 3 s and 450 µs, or 3,723,000,450 µs. It fills each part of the
// printed 1:02:03.000450, and rounding to milliseconds would show.
const TranscriptionChunk kChunk{.text = QStringLiteral("hello there"),
                                .isFinal = true,
                                .confidence = 0.875,
                                .timestamp = std::chrono::microseconds(3'723'000'450),
                                .sequenceNumber = 2,
                                .languageCode = QStringLiteral("en-US")};

TEST(TranscriptionChunkJson, RoundTripsWithTheTimestampInMicroseconds) {
    const QJsonObject json = kChunk.toJson();
    EXPECT_EQ(json.value(QStringLiteral("timestamp")).toInteger(), 3'723'000'450);
    EXPECT_EQ(TranscriptionChunk::fromJson(json), kChunk);
    QJsonObject missing = json;
    // A missing flag must raise an error; read as false, it would turn a final result into an
    // interim.
    missing.remove(QStringLiteral("isFinal"));
    EXPECT_THROW(TranscriptionChunk::fromJson(missing), JsonReadError);
}

TEST(TranscriptionChunkText, NamesEveryFieldWithTheTimeAsADuration) {
    EXPECT_EQ(kChunk.toString(),
              QStringLiteral("TranscriptionChunk(text: hello there, isFinal: true, confidence: "
                             "0.875, timestamp: 1:02:03.000450, sequenceNumber: 2, "
                             "languageCode: en-US)"));
}

}  // namespace
