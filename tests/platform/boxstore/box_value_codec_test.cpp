/*
 * Checks how values become bytes and come back. The encode and decode helpers drive a writer and a
 * reader over one shared registry, and parameterised suites feed them tables of cases: round
 * trips, exact layouts and truncated prefixes. Single tests then cover malformed input, access as
 * the wrong type, and records or type ids that must be refused. The test that registers a clashing
 * adapter builds its own registry, so the shared one keeps a single adapter.
 */
#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"
#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_writer.h"

#include "test_records.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Built on first use and then shared. Registering more adapters here would upset the tests that
// need OtherTagged and type id 42 to be unknown.
AdapterRegistry& registry() {
    static AdapterRegistry adapters = [] {
        AdapterRegistry made;
        made.registerAdapter(std::make_shared<TaggedAdapter>());
        return made;
    }();
    return adapters;
}

QByteArray encode(const BoxValue& value) {
    BoxWriter writer(registry());
    writer.writeValue(value);
    return writer.takeBytes();
}

// The value must use up the whole input, so extra bytes from the writer or a reader that stops
// early fail the test even when the value matches. The check is non-fatal, and the value is still
// returned for comparison.
BoxValue decode(const QByteArray& bytes) {
    BoxReader reader(bytes, registry());
    BoxValue value = reader.readValue();
    EXPECT_TRUE(reader.atEnd()) << reader.remaining() << " bytes left";
    return value;
}

struct ValueCase {
    const char* name;
    BoxValue value;
};

// GoogleTest makes test names from this, so case names must be unique within a suite and hold only
// letters, digits and underscores.
std::string valueCaseName(const ::testing::TestParamInfo<ValueCase>& info) {
    return info.param.name;
}

// Nests a record, a map and a list in one list, so both the round trip and the truncation suite
// recurse through each container type.
const BoxValue kNested = BoxValue::fromList({
    BoxValue::fromRecord(Tagged{QStringLiteral("first"), {BoxValue::fromInt(1), BoxValue::fromDouble(2.5)}}),
    BoxValue::fromMap(
        {{QStringLiteral("inner"), BoxValue::fromList({BoxValue(), BoxValue::fromBool(true)})}}),
    BoxValue::fromText(QStringLiteral("tail")),
});

class BoxValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BoxValueRoundTrip, ReadsBackWhatWasWritten) {
    const BoxValue& value = GetParam().value;
    EXPECT_TRUE(sameValue(decode(encode(value)), value));
}

// NaN and negative zero are here because a plain == could not check them. The byte array passes
// its length of 4 explicitly, since the constructor would otherwise stop at the leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Values, BoxValueRoundTrip,
    ::testing::Values(ValueCase{"null", BoxValue()}, ValueCase{"false", BoxValue::fromBool(false)},
                      ValueCase{"true", BoxValue::fromBool(true)}, ValueCase{"zero", BoxValue::fromInt(0)},
                      ValueCase{"int64_min", BoxValue::fromInt(std::numeric_limits<qint64>::min())},
                      ValueCase{"int64_max", BoxValue::fromInt(std::numeric_limits<qint64>::max())},
                      ValueCase{"negative", BoxValue::fromInt(-1234567)},
                      ValueCase{"pi", BoxValue::fromDouble(3.141592653589793)},
                      ValueCase{"negative_zero", BoxValue::fromDouble(-0.0)},
                      ValueCase{"infinity", BoxValue::fromDouble(std::numeric_limits<double>::infinity())},
                      ValueCase{"nan", BoxValue::fromDouble(std::numeric_limits<double>::quiet_NaN())},
                      ValueCase{"empty_text", BoxValue::fromText(QString())},
                      ValueCase{"unicode_text",
                                BoxValue::fromText(QStringLiteral("Grüße, 世界 🦊 \u0000 end"))},
                      ValueCase{"bytes_with_zeros", BoxValue::fromBytes(QByteArray("\x00\xff\x00\x01", 4))},
                      ValueCase{"date_before_1970", BoxValue::fromDateTime(-86'400'000'001)},
                      ValueCase{"date_now", BoxValue::fromDateTime(1'717'171'717'123'456)},
                      ValueCase{"empty_list", BoxValue::fromList({})},
                      ValueCase{"empty_map", BoxValue::fromMap({})}, ValueCase{"nested", kNested}),
    valueCaseName);

// The byte layout is what stored boxes hold, so it must not drift; the expected bytes follow the format
// description in box_writer.h.
struct EncodingCase {
    const char* name;
    BoxValue value;
    QByteArray bytes;
};

class BoxValueEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(BoxValueEncoding, HasTheDocumentedBytes) {
    EXPECT_EQ(encode(GetParam().value).toHex(' '), GetParam().bytes.toHex(' '));
}

// The first byte is the type tag. Integers follow as zigzag varints, low seven bits first: 300
// becomes 600, which splits into 0x58 with the continuation bit set (d8) and 4 (04), while -1
// becomes 1. Text carries its UTF-8 byte count, so "hé" has length 3. The record id is a varint
// without zigzag: 7001 = 54 * 128 + 89 gives d9 36, and the label and the empty list 08 00 follow.
INSTANTIATE_TEST_SUITE_P(
    Layout, BoxValueEncoding,
    ::testing::Values(
        EncodingCase{"null", BoxValue(), QByteArray::fromHex("00")},
        EncodingCase{"true", BoxValue::fromBool(true), QByteArray::fromHex("02")},
        EncodingCase{"one", BoxValue::fromInt(1), QByteArray::fromHex("0302")},
        EncodingCase{"minus_one", BoxValue::fromInt(-1), QByteArray::fromHex("0301")},
        EncodingCase{"three_hundred", BoxValue::fromInt(300), QByteArray::fromHex("03d804")},
        EncodingCase{"double_one", BoxValue::fromDouble(1.0), QByteArray::fromHex("04000000000000f03f")},
        EncodingCase{"text", BoxValue::fromText(QStringLiteral("hé")), QByteArray::fromHex("050368c3a9")},
        EncodingCase{"date_time", BoxValue::fromDateTime(-2), QByteArray::fromHex("0703")},
        EncodingCase{"list", BoxValue::fromList({BoxValue(), BoxValue::fromBool(false)}),
                     QByteArray::fromHex("08020001")},
        EncodingCase{"record", BoxValue::fromRecord(Tagged{QStringLiteral("a"), {}}),
                     QByteArray::fromHex("0ad93605016108 00")}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

class BoxValueTruncated : public ::testing::TestWithParam<ValueCase> {};

// Cuts the encoding at each length from 0 to one byte short. No prefix may pass as a complete
// value, so the error must also come out of reads inside nested containers and the record adapter.
TEST_P(BoxValueTruncated, EveryShorterInputIsARangeError) {
    const QByteArray bytes = encode(GetParam().value);
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        BoxReader reader(QByteArrayView(bytes).first(length), registry());
        EXPECT_THROW(reader.readValue(), BoxRangeError);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, BoxValueTruncated,
                         ::testing::Values(ValueCase{"long_integer", BoxValue::fromInt(-9'000'000'000'000)},
                                           ValueCase{"double", BoxValue::fromDouble(0.1)},
                                           ValueCase{"text", BoxValue::fromText(QStringLiteral("some text"))},
                                           ValueCase{"bytes", BoxValue::fromBytes(QByteArray(40, 'x'))},
                                           ValueCase{"nested", kNested}),
                         valueCaseName);

TEST(BoxValueDecoding, RejectsInputThatFollowsNoEncoding) {
    struct Bad {
        const char* name;
        QByteArray bytes;
        BoxError::Kind kind;
    };
    // In the varint case nine ff bytes fill 63 bits, so only one bit of the tenth byte still fits
    // and 7f overflows. The deep case wraps a null in 65 one-element lists; depth is its only
    // fault, so it pins the reader's nesting limit.
    const Bad cases[] = {
        {"unknown_tag", QByteArray::fromHex("63"), BoxError::Kind::format},
        {"record_without_adapter", QByteArray::fromHex("0a2a"), BoxError::Kind::adapter},
        {"varint_past_64_bits", QByteArray::fromHex("03ffffffffffffffffff7f"), BoxError::Kind::format},
        {"nested_too_deep", QByteArray::fromHex("0801").repeated(65) + QByteArray::fromHex("00"),
         BoxError::Kind::format},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        BoxReader reader(bad.bytes, registry());
        try {
            reader.readValue();
            ADD_FAILURE() << "read without complaint";
        } catch (const BoxError& error) {
            EXPECT_EQ(error.kind(), bad.kind) << error.what();
        }
    }
}

TEST(BoxValueDecoding, AListLongerThanItsInputIsARangeErrorNotAnAllocation) {
    // The count decodes to 4294967295 and no element follows it.
    const QByteArray bytes = QByteArray::fromHex("08ffffffff0f");
    BoxReader reader(bytes, registry());
    EXPECT_THROW(reader.readValue(), BoxRangeError);
}

TEST(BoxValueAccess, AValueOfAnotherTypeThrowsAFormatError) {
    try {
        BoxValue::fromInt(3).toText();
        FAIL() << "an integer read as text";
    } catch (const BoxError& error) {
        EXPECT_EQ(error.kind(), BoxError::Kind::format);
        EXPECT_STREQ(error.what(), "expected text, found integer");
    }
    // Unlike toText, recordAs reports a mismatch with a null pointer instead of throwing;
    // sameValue relies on that.
    EXPECT_EQ(BoxValue::fromInt(3).recordAs<Tagged>(), nullptr);
}

struct OtherTagged {};

TEST(BoxWriting, ARecordWithoutAdapterIsRefused) {
    BoxWriter writer(registry());
    try {
        writer.writeValue(BoxValue::fromRecord(OtherTagged{}));
        FAIL() << "a record without adapter was written";
    } catch (const BoxError& error) {
        EXPECT_EQ(error.kind(), BoxError::Kind::adapter);
    }
}

class OtherAdapter final : public TypedAdapter<OtherTagged> {
public:
    // Claims 7001, the id of TaggedAdapter, for another record type, which sets up the clash. The
    // read and write bodies can stay empty because these tests only register and compare the
    // adapter.
    quint32 typeId() const override { return TaggedAdapter::kTypeId; }

protected:
    OtherTagged readRecord(BoxReader&) const override { return {}; }
    void writeRecord(BoxWriter&, const OtherTagged&) const override {}
};

TEST(AdapterRegistry, ATakenTypeIdIsRefusedAndTheFirstAdapterStays) {
    AdapterRegistry adapters;
    const auto first = std::make_shared<TaggedAdapter>();
    adapters.registerAdapter(first);
    try {
        adapters.registerAdapter(std::make_shared<OtherAdapter>());
        FAIL() << "a second adapter took the id";
    } catch (const BoxError& error) {
        EXPECT_EQ(error.kind(), BoxError::Kind::adapter);
    }
    // The refusal must leave both lookups as they were: the id still leads to the first adapter,
    // and the refused record type is not found by its C++ type.
    EXPECT_EQ(adapters.adapter(TaggedAdapter::kTypeId), first.get());
    EXPECT_EQ(adapters.adapterFor(typeid(OtherTagged)), nullptr);
}

TEST(AdapterRegistry, AdaptersOfOneClassAreEqualAndHashByTypeId) {
    const TaggedAdapter a, b;
    const OtherAdapter other;
    EXPECT_TRUE(a == b);
    // Both adapters return type id 7001, so equality has to depend on the adapter's class and not
    // on the id alone.
    EXPECT_FALSE(a == other);
    EXPECT_EQ(qHash(a), qHash(TaggedAdapter::kTypeId));
}

}  // namespace
