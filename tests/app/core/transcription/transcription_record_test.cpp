/*
 * Checks the three forms a transcription is read from: the compact binary record, the compact map
 * and the JSON object. Each test builds a model or an encoded value in memory, passes it through
 * the service's static converters or the model's own JSON methods, and compares the result with a
 * model worked out separately. The compact forms hold times in whole milliseconds, while JSON
 * holds microseconds, so compacted() describes that loss for the comparisons. Damaged or
 * incomplete input must end in the error type of its reader.
 */
#include "core/json/json_read_error.h"
#include "core/services/transcription/transcription_storage_service.h"

#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"

#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Its 36 code units take 72 bytes in the compact record, which the damage test relies on when it
// cuts inside the text.
const QString kId = QStringLiteral("4f1c0d7e-9b2a-4c3d-8e5f-0123456789ab");
// The last three digits, 456, lie below a millisecond, so a form that keeps microseconds and one
// that keeps milliseconds give different results.
const Timestamp kMade = Timestamp::fromMicrosecondsSinceEpoch(1'714'558'830'123'456);

// textLength comes from QString::size(), which counts UTF-16 code units: an emoji that needs a
// surrogate pair counts as two.
TranscriptionModel record(const QString& text, std::optional<QString> path = std::nullopt) {
    return TranscriptionModel{.id = kId,
                              .text = text,
                              .createdAt = kMade,
                              .recordingDuration = std::chrono::microseconds(4'500'000),
                              .textLength = text.size(),
                              .audioFilePath = std::move(path),
                              .retranscriptionCount = 0,
                              .lastRetranscriptionAt = std::nullopt};
}

// What the compact record keeps of `model`: times in whole milliseconds, no re-transcription fields and
// no empty path.
TranscriptionModel compacted(TranscriptionModel model, qint64 createdMs) {
    // The caller supplies createdMs because integer division rounds toward zero: -1 / 1000 would
    // give 0, while the record is expected to hold -1.
    model.createdAt = Timestamp::fromMicrosecondsSinceEpoch(createdMs * 1000);
    // The fraction is cut off, not rounded: 1999 microseconds become 1 millisecond, which the
    // model then holds as 1000 microseconds.
    model.recordingDuration = std::chrono::milliseconds(model.recordingDuration.count() / 1000);
    model.retranscriptionCount = 0;
    model.lastRetranscriptionAt.reset();
    // An empty path and a missing one both count as zero code units in the record, and both are
    // expected back as no path.
    if (model.audioFilePath && model.audioFilePath->isEmpty()) {
        model.audioFilePath.reset();
    }
    return model;
}

struct CompactCase {
    // Also becomes the suffix of the gtest name, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    TranscriptionModel model;
    qint64 createdMs;
};

// gtest finds this overload by argument lookup and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const CompactCase& compact, std::ostream* out) {
    *out << compact.name;
}

class CompactRecord : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactRecord, HasItsExactSizeAndReadsBack) {
    const CompactCase& compact = GetParam();
    const QByteArray bytes = TranscriptionStorageService::transcriptionToOptimizedBinary(compact.model);
    // Lengths are counted in code units at two bytes each. The Chinese, Korean and emoji text has
    // 11 units, so with the 36 of the id the record takes 28 + 2 * 47 = 122 bytes.
    const qsizetype units = compact.model.id.size() + compact.model.text.size() +
                            compact.model.audioFilePath.value_or(QString()).size();
    EXPECT_EQ(bytes.size(), 28 + 2 * units);
    // The creation time follows the id and the text, each with a four-byte length in front. For
    // the ten-unit text it starts at 8 + 2 * (36 + 10) = 100.
    EXPECT_EQ(qFromLittleEndian<qint64>(bytes.constData() + 8 +
                                        2 * (compact.model.id.size() + compact.model.text.size())),
              compact.createdMs);
    EXPECT_EQ(TranscriptionStorageService::optimizedBinaryToTranscription(bytes),
              compacted(compact.model, compact.createdMs));
}

// Works on its own copy and returns it, so that a changed record can be written inside the
// parameter list below.
TranscriptionModel with(TranscriptionModel model, const std::function<void(TranscriptionModel&)>& change) {
    change(model);
    return model;
}

// Apart from the last case, each uses kMade, whose 1714558830123456 microseconds are stored as
// 1714558830123 milliseconds. The last one is a microsecond before the epoch and belongs to
// millisecond -1; rounding toward zero would move it to 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, CompactRecord,
    ::testing::Values(
        CompactCase{"ten_unit_text_no_path", record(QStringLiteral("0123456789")), 1'714'558'830'123},
        CompactCase{"empty_path_reads_as_none", record(QStringLiteral("0123456789"), QString()),
                    1'714'558'830'123},
        CompactCase{"path", record(QStringLiteral("abc"), QStringLiteral("/r/1.wav")), 1'714'558'830'123},
        CompactCase{"chinese_korean_emoji", record(QStringLiteral("录音 한국어 \U0001F600\U0001F3A4")),
                    1'714'558'830'123},
        CompactCase{"retranscription_fields_are_not_kept",
                    with(record(QStringLiteral("x")),
                         [](TranscriptionModel& m) {
                             m.retranscriptionCount = 3;
                             m.lastRetranscriptionAt = kMade;
                         }),
                    1'714'558'830'123},
        CompactCase{
            "duration_of_1999_us_is_1_ms",
            with(record(QStringLiteral("x")),
                 [](TranscriptionModel& m) { m.recordingDuration = std::chrono::microseconds(1999); }),
            1'714'558'830'123},
        CompactCase{
            "one_microsecond_before_the_epoch",
            with(record(QStringLiteral("x")),
                 [](TranscriptionModel& m) { m.createdAt = Timestamp::fromMicrosecondsSinceEpoch(-1); }),
            -1}),
    [](const ::testing::TestParamInfo<CompactCase>& info) { return std::string(info.param.name); });

// Gives the byte order of the record's length fields whatever the host uses. The buffer starts
// uninitialized, and the conversion fills all four bytes.
QByteArray int32Bytes(qint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Pins the size as a plain number, apart from the formula used above: 28 + 2 * (36 + 10) = 120.
TEST(CompactRecordSize, IsTwentyEightBytesAndTwoPerCodeUnit) {
    EXPECT_EQ(
        TranscriptionStorageService::transcriptionToOptimizedBinary(record(QStringLiteral("0123456789")))
            .size(),
        120);
}

// The whole record for "hello" has 28 + 2 * 41 = 110 bytes. The first cut leaves three of the ten
// text bytes, the second leaves three of the four bytes of the path length. The largest text
// length, doubled in 32 bits, would wrap to -2, so a bounds check has to use wider arithmetic.
TEST(CompactRecordDamage, ACutOrHostileLengthFailsWithoutAllocating) {
    const QByteArray whole =
        TranscriptionStorageService::transcriptionToOptimizedBinary(record(QStringLiteral("hello")));
    const QList<QByteArray> damaged{
        whole.left(4 + 72 + 4 + 3),      // inside the text
        whole.left(whole.size() - 1),    // inside the path length
        int32Bytes(-1),                  // a negative id length
        int32Bytes(0) + int32Bytes(-5),  // a negative text length
        int32Bytes(std::numeric_limits<qint32>::max()),
        int32Bytes(0) + int32Bytes(std::numeric_limits<qint32>::max()) + QByteArray(16, 'x'),
    };
    for (const QByteArray& bytes : damaged) {
        // The bytes are printed in hex on failure, because the loop does not say which entry it
        // has reached.
        EXPECT_THROW(TranscriptionStorageService::optimizedBinaryToTranscription(bytes), BoxRangeError)
            << bytes.toHex().toStdString();
    }
    // storedIdOf reports an unreadable id as nothing instead of throwing. The id comes first in
    // the record, so it can still be read when the cut lies further back, in the text.
    EXPECT_EQ(TranscriptionStorageService::storedIdOf(BoxValue::fromBytes(int32Bytes(-1))), std::nullopt);
    EXPECT_EQ(TranscriptionStorageService::storedIdOf(BoxValue::fromBytes(damaged.at(4))), std::nullopt);
    EXPECT_EQ(TranscriptionStorageService::storedIdOf(BoxValue::fromBytes(damaged.at(0))), kId);
}

// The path is bounded by its stored length and not by the end of the array, so the added bytes do
// not become part of it.
TEST(CompactRecordDamage, BytesAfterThePathAreIgnored) {
    const TranscriptionModel model = record(QStringLiteral("hi"), QStringLiteral("/a.wav"));
    const QByteArray bytes = TranscriptionStorageService::transcriptionToOptimizedBinary(model) + "trailing";
    EXPECT_EQ(TranscriptionStorageService::optimizedBinaryToTranscription(bytes).audioFilePath,
              model.audioFilePath);
}

TEST(TranscriptionJson, WritesAllKeysAndKeepsMicrosecondsAndRetranscriptions) {
    TranscriptionModel model = record(QStringLiteral("x"));
    // A value that the compact record would cut to 1 millisecond; JSON has to return it whole.
    model.recordingDuration = std::chrono::microseconds(1999);
    model.retranscriptionCount = 3;
    model.lastRetranscriptionAt = Timestamp::fromMicrosecondsSinceEpoch(1'714'558'900'000'000);
    const QJsonObject json = model.toJson();
    EXPECT_EQ(json.keys().size(), 8);
    // A missing key would give an undefined value, for which isNull() is false, so this also shows
    // that the key is written with an explicit null.
    EXPECT_TRUE(json.value(QStringLiteral("audioFilePath")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("createdAt")).toString(),
              QStringLiteral("2024-05-01T10:20:30.123456Z"));
    EXPECT_EQ(json.value(QStringLiteral("recordingDuration")).toInteger(), 1999);
    EXPECT_EQ(TranscriptionModel::fromJson(json), model);
}

struct JsonCase {
    const char* name;
    // Edits a valid JSON object in place, so a case differs from a readable one only in what it
    // changes.
    std::function<void(QJsonObject&)> change;
    // Nothing: the read fails.
    std::function<std::optional<TranscriptionModel>()> expected;
};

void PrintTo(const JsonCase& json, std::ostream* out) {
    *out << json.name;
}

class TranscriptionJsonReading : public ::testing::TestWithParam<JsonCase> {};

// An empty expected model stands for a read that must throw JsonReadError.
TEST_P(TranscriptionJsonReading, ReadsLenientlyAndFailsOnMissingRequiredKeys) {
    QJsonObject json = record(QStringLiteral("hello")).toJson();
    GetParam().change(json);
    const std::optional<TranscriptionModel> expected = GetParam().expected();
    if (expected) {
        EXPECT_EQ(TranscriptionModel::fromJson(json), *expected);
    } else {
        EXPECT_THROW(TranscriptionModel::fromJson(json), JsonReadError);
    }
}

// A named function, so that the failing cases can share its address as their expected value.
std::optional<TranscriptionModel> failure() {
    return std::nullopt;
}

// A missing retranscription count falls back to 0, but a missing or unparsable creation time is an
// error, and a numeric id is not turned into text.
INSTANTIATE_TEST_SUITE_P(
    Table, TranscriptionJsonReading,
    ::testing::Values(
        JsonCase{"missing_retranscription_count_reads_0",
                 [](QJsonObject& j) { j.remove(QStringLiteral("retranscriptionCount")); },
                 [] { return std::optional(record(QStringLiteral("hello"))); }},
        JsonCase{"real_text_length_is_truncated",
                 [](QJsonObject& j) { j[QStringLiteral("textLength")] = 12.0; },
                 [] {
                     TranscriptionModel m = record(QStringLiteral("hello"));
                     // The text has 5 units, so 12 shows that the stored length is taken as it is
                     // and not counted again from the text.
                     m.textLength = 12;
                     return std::optional(m);
                 }},
        JsonCase{"local_time_without_zone",
                 [](QJsonObject& j) {
                     j[QStringLiteral("createdAt")] = QStringLiteral("2024-05-01T10:20:30.000");
                 },
                 [] {
                     TranscriptionModel m = record(QStringLiteral("hello"));
                     // Text without a zone is read as local time. The expected value is built from
                     // local time too, so the case holds in whatever zone the test runs.
                     m.createdAt = Timestamp::fromDateTime(
                         QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime));
                     return std::optional(m);
                 }},
        JsonCase{"missing_created_at_fails", [](QJsonObject& j) { j.remove(QStringLiteral("createdAt")); },
                 &failure},
        JsonCase{"unparsable_created_at_fails",
                 [](QJsonObject& j) { j[QStringLiteral("createdAt")] = QStringLiteral("yesterday"); },
                 &failure},
        JsonCase{"numeric_id_fails", [](QJsonObject& j) { j[QStringLiteral("id")] = 7; }, &failure}),
    [](const ::testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

// The map form of the record for "hello": times in milliseconds, so 4500 is 4.5 seconds, and no
// audioFilePath key.
BoxValue::Map compactMap() {
    return {{QStringLiteral("id"), BoxValue::fromText(kId)},
            {QStringLiteral("text"), BoxValue::fromText(QStringLiteral("hello"))},
            {QStringLiteral("createdAt"), BoxValue::fromInt(1'714'558'830'123)},
            {QStringLiteral("recordingDuration"), BoxValue::fromInt(4500)},
            {QStringLiteral("textLength"), BoxValue::fromInt(5)}};
}

TEST(CompactMap, ReadsMillisecondsAndAnOptionalPath) {
    TranscriptionModel expected = compacted(record(QStringLiteral("hello")), 1'714'558'830'123);
    EXPECT_EQ(TranscriptionStorageService::optimizedMapToTranscription(compactMap()), expected);
    BoxValue::Map withPath = compactMap();
    withPath.insert(QStringLiteral("audioFilePath"), BoxValue::fromText(QStringLiteral("/r/1.wav")));
    expected.audioFilePath = QStringLiteral("/r/1.wav");
    // Here the map arrives wrapped in a BoxValue, as a list element does, so readHistoryElement
    // has to recognise the form by itself.
    EXPECT_EQ(TranscriptionStorageService::readHistoryElement(BoxValue::fromMap(withPath)), expected);
}

TEST(CompactMap, TakesIntegersOnly) {
    BoxValue::Map map = compactMap();
    // The JSON reader accepts 12.0 for the same key; the map reader wants an integer value and
    // throws.
    map.insert(QStringLiteral("textLength"), BoxValue::fromDouble(12.0));
    EXPECT_THROW(TranscriptionStorageService::optimizedMapToTranscription(map), BoxError);
    // Starts from a fresh map, since the double left in the old one would throw by itself and hide
    // the missing text.
    map = compactMap();
    map.remove(QStringLiteral("text"));
    EXPECT_THROW(TranscriptionStorageService::optimizedMapToTranscription(map), BoxError);
}

}  // namespace
