#include "data/local/record_codec.h"
#include "data/local/box_registrar.h"
#include "data/local/building_block_adapter.h"
#include "data/local/duration_adapter.h"
#include "data/local/transcription_model_adapter.h"

#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"
#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_store.h"
#include "platform/boxstore/box_writer.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Fields = std::vector<std::pair<quint8, BoxValue>>;

const AdapterRegistry& adapters() {
    static const BoxStore& store = []() -> const BoxStore& {
        static BoxStore made;
        BoxRegistrar::registerAdapters(made);
        made.registerAdapter(std::make_shared<DurationAdapter>());
        return made;
    }();
    return store.adapters();
}

// A record value as an adapter of `typeId` would find it in a box: the record tag, the type id as a
// varint, the announced field count, then the fields as given.
QByteArray recordBytes(quint32 typeId, const Fields& fields, int announcedCount = -1) {
    QByteArray bytes(1, '\x0a');
    for (quint32 id = typeId;; id >>= 7) {
        bytes.append(static_cast<char>(id >= 0x80 ? (id & 0x7f) | 0x80 : id));
        if (id < 0x80) {
            break;
        }
    }
    BoxWriter body(adapters());
    body.writeByte(static_cast<quint8>(announcedCount < 0 ? fields.size() : announcedCount));
    for (const auto& [number, value] : fields) {
        body.writeByte(number);
        body.writeValue(value);
    }
    return bytes + body.takeBytes();
}

BoxValue readValue(const QByteArray& bytes) {
    BoxReader reader(bytes, adapters());
    return reader.readValue();
}

QByteArray writeValue(const BoxValue& value) {
    BoxWriter writer(adapters());
    writer.writeValue(value);
    return writer.takeBytes();
}

const Timestamp kCreated = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'123'456);

Fields blockFields() {
    return {{0, BoxValue::fromText(QStringLiteral("1700000000123"))},
            {1, BoxValue::fromText(QStringLiteral("content"))},
            {2, BoxValue::fromDateTime(kCreated.microsecondsSinceEpoch())},
            {3, BoxValue::fromText(QStringLiteral("title"))},
            {4, BoxValue::fromText(QStringLiteral("message-1"))}};
}

Fields without(Fields fields, quint8 number) {
    std::erase_if(fields, [number](const auto& field) { return field.first == number; });
    return fields;
}

Fields with(Fields fields, quint8 number, BoxValue value) {
    fields.emplace_back(number, std::move(value));
    return fields;
}

struct BlockCase {
    const char* name;
    Fields fields;
    // Nothing when the read must fail.
    std::optional<BuildingBlock> expected;
};

BuildingBlock fullBlock() {
    return {QStringLiteral("1700000000123"), QStringLiteral("content"), kCreated, QStringLiteral("title"),
            QStringLiteral("message-1")};
}

BuildingBlock blockWith(std::optional<QString> title, std::optional<QString> source) {
    BuildingBlock block = fullBlock();
    block.title = std::move(title);
    block.sourceMessageId = std::move(source);
    return block;
}

class BuildingBlockReading : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BuildingBlockReading, BuildsTheRecordFromItsFieldTable) {
    const QByteArray bytes = recordBytes(BuildingBlockAdapter::kTypeId, GetParam().fields);
    if (!GetParam().expected) {
        try {
            readValue(bytes);
            FAIL() << "the record was read";
        } catch (const BoxError& error) {
            EXPECT_EQ(error.kind(), BoxError::Kind::format) << error.what();
        }
        return;
    }
    const BoxValue value = readValue(bytes);
    const BuildingBlock* block = value.recordAs<BuildingBlock>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block, *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BuildingBlockReading,
    ::testing::Values(
        BlockCase{"all_five", blockFields(), fullBlock()},
        BlockCase{"missing_title", without(blockFields(), 3),
                  blockWith(std::nullopt, QStringLiteral("message-1"))},
        BlockCase{"null_source", with(without(blockFields(), 4), 4, BoxValue()),
                  blockWith(QStringLiteral("title"), std::nullopt)},
        BlockCase{"unknown_extra_field", with(blockFields(), 9, BoxValue::fromInt(99)), fullBlock()},
        BlockCase{"later_pair_replaces_earlier",
                  with(blockFields(), 3, BoxValue::fromText(QStringLiteral("second"))),
                  blockWith(QStringLiteral("second"), QStringLiteral("message-1"))},
        BlockCase{"missing_content", without(blockFields(), 1), std::nullopt},
        BlockCase{"null_id", with(without(blockFields(), 0), 0, BoxValue()), std::nullopt},
        BlockCase{"created_at_as_text",
                  with(without(blockFields(), 2), 2, BoxValue::fromText(QStringLiteral("2024"))),
                  std::nullopt},
        BlockCase{"title_as_integer", with(without(blockFields(), 3), 3, BoxValue::fromInt(3)),
                  std::nullopt}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(RecordCodec, FiveFieldsReadByAnAdapterThatKnowsFourIgnoresTheFifth) {
    // The TranscriptionModel adapter knows fields 0 to 7; a ninth written by a later version is ignored.
    const TranscriptionModel model{QStringLiteral("id"),
                                   QStringLiteral("text"),
                                   kCreated,
                                   std::chrono::microseconds(1'500'000),
                                   4,
                                   std::nullopt,
                                   0,
                                   std::nullopt};
    const Fields fields = {{0, BoxValue::fromText(model.id)},
                           {1, BoxValue::fromText(model.text)},
                           {2, BoxValue::fromDateTime(kCreated.microsecondsSinceEpoch())},
                           {3, BoxValue::fromRecord(model.recordingDuration)},
                           {4, BoxValue::fromInt(4)},
                           {8, BoxValue::fromText(QStringLiteral("from the future"))}};
    const BoxValue value = readValue(recordBytes(TranscriptionModelAdapter::kTypeId, fields));
    const TranscriptionModel* read = value.recordAs<TranscriptionModel>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, model);
}

TEST(RecordCodec, InputThatEndsBeforeTheAnnouncedFieldsIsARangeError) {
    const QByteArray whole = writeValue(BoxValue::fromRecord(fullBlock()));
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(readValue(whole.first(length)), BoxRangeError);
    }
    EXPECT_THROW(readValue(recordBytes(BuildingBlockAdapter::kTypeId, blockFields(), 6)), BoxRangeError)
        << "a count larger than the fields that follow";
}

TEST(RecordCodec, BuildingBlockWritesItsFiveFieldsInOrder) {
    BuildingBlock block = fullBlock();
    block.title.reset();
    const QByteArray bytes = writeValue(BoxValue::fromRecord(block));
    const Fields all = blockFields();
    EXPECT_EQ(bytes.toHex(' '),
              recordBytes(BuildingBlockAdapter::kTypeId, {all[0], all[1], all[2], {3, BoxValue()}, all[4]})
                  .toHex(' '));
    EXPECT_EQ(*readValue(bytes).recordAs<BuildingBlock>(), block);
}

TEST(TranscriptionModelAdapter, RoundTripsAndReadsNumbersLeniently) {
    const TranscriptionModel model{QStringLiteral("4f1c0d7e-0000-4000-8000-000000000000"),
                                   QStringLiteral("Hallo Welt"),
                                   kCreated,
                                   std::chrono::microseconds(-42),
                                   10,
                                   QStringLiteral("/tmp/a.wav"),
                                   2,
                                   kCreated + std::chrono::seconds(5)};
    EXPECT_EQ(*readValue(writeValue(BoxValue::fromRecord(model))).recordAs<TranscriptionModel>(), model);

    const Fields lenient = {{0, BoxValue::fromText(QStringLiteral("id"))},
                            {1, BoxValue::fromText(QStringLiteral("t"))},
                            {2, BoxValue::fromDateTime(0)},
                            {3, BoxValue::fromRecord(std::chrono::microseconds(7))},
                            {4, BoxValue::fromDouble(12.9)},
                            {6, BoxValue::fromDouble(-3.7)}};
    const BoxValue value = readValue(recordBytes(TranscriptionModelAdapter::kTypeId, lenient));
    const TranscriptionModel* read = value.recordAs<TranscriptionModel>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->textLength, 12);
    EXPECT_EQ(read->retranscriptionCount, -3);
    EXPECT_EQ(read->audioFilePath, std::nullopt);
    EXPECT_EQ(read->lastRetranscriptionAt, std::nullopt);

    Fields plainDuration = lenient;
    plainDuration[3] = {3, BoxValue::fromInt(7)};
    EXPECT_THROW(readValue(recordBytes(TranscriptionModelAdapter::kTypeId, plainDuration)), BoxError)
        << "field 3 must go through the duration adapter";
    EXPECT_THROW(readValue(recordBytes(TranscriptionModelAdapter::kTypeId, without(lenient, 4))), BoxError);
}

TEST(DurationAdapter, StoresWholeMicrosecondsAsOneInteger) {
    for (const qint64 micros :
         {qint64(0), qint64(-1), qint64(86'400'000'000), std::numeric_limits<qint64>::max()}) {
        const QByteArray bytes = writeValue(BoxValue::fromRecord(std::chrono::microseconds(micros)));
        EXPECT_EQ(bytes.mid(2), writeValue(BoxValue::fromInt(micros)))
            << "tag 10, type id 11, then the integer";
        EXPECT_EQ(readValue(bytes).recordAs<std::chrono::microseconds>()->count(), micros);
    }
}

}  // namespace
