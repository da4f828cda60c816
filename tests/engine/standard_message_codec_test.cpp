/*
 * Pins down the binary message codec from both sides: which values survive encoding and decoding,
 * and which values or byte strings are refused with std::invalid_argument. Tables of named rows
 * feed three parameterized tests, for round trips, unsupported values and malformed messages, and
 * plain tests add truncation and the method call and envelope formats built on the codec.
 * Comparison goes through a recursive helper that is strict about types, because the codec
 * deliberately changes some of them and the tables state the exact type expected back.
 */
#include "engine/standard_message_codec.h"
#include "engine/method_call.h"
#include "engine/standard_method_codec.h"

#include <QDateTime>
#include <QPoint>
#include <QVariantHash>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// Equal values of equal types all the way down: QVariant's own == would let 1 (int) equal 1 (qint64).
::testing::AssertionResult sameValue(const QVariant& actual, const QVariant& expected) {
    // Types are compared before values, so an int 1 against a qlonglong 1 fails here and never
    // reaches the looser comparison at the end.
    if (actual.metaType() != expected.metaType()) {
        return ::testing::AssertionFailure()
               << "type " << actual.metaType().name() << " instead of " << expected.metaType().name();
    }
    if (expected.metaType().id() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size()) {
            return ::testing::AssertionFailure() << a.size() << " items instead of " << e.size();
        }
        for (qsizetype i = 0; i < e.size(); ++i) {
            if (auto same = sameValue(a[i], e[i]); !same) {
                // Each level appends its own place as the recursion unwinds, so the path reads
                // from the innermost item outwards: a mismatch in the second item of a list under
                // "size" ends in: at [1] at ["size"].
                return same << " at [" << i << "]";
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (expected.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // With the key lists known to be equal, the lookup by key below cannot return a default
        // value for a missing key and hide the difference.
        if (a.keys() != e.keys()) {
            return ::testing::AssertionFailure() << "keys " << a.keys().join(u',').toStdString();
        }
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto same = sameValue(a.value(it.key()), it.value()); !same) {
                return same << " at [\"" << it.key().toStdString() << "\"]";
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (actual != expected) {
        return ::testing::AssertionFailure()
               << actual.toString().toStdString() << " instead of " << expected.toString().toStdString();
    }
    return ::testing::AssertionSuccess();
}

struct RoundTrip {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QVariant sent;
    // Kept apart from the sent value because the codec has fewer types than QVariant: a short
    // comes back as an int, a QStringList as a QVariantList.
    QVariant received;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failing row would be printed as raw bytes.
void PrintTo(const RoundTrip& row, std::ostream* out) {
    *out << row.name;
}

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecRoundTrip, DecodesWhatWasEncoded) {
    const RoundTrip& row = GetParam();
    EXPECT_TRUE(
        sameValue(StandardMessageCodec::decode(StandardMessageCodec::encode(row.sent)), row.received));
}

// One value that mixes nesting, a null, an int beside a double in the same list, and bytes that
// begin with a zero. The byte array needs its explicit length, since the literal would otherwise
// end at that first zero.
QVariantMap nestedMap() {
    return {{QStringLiteral("name"), QStringLiteral("overlay")},
            {QStringLiteral("size"), QVariantList{320, 480.5}},
            {QStringLiteral("flags"),
             QVariantMap{{QStringLiteral("visible"), true}, {QStringLiteral("pin"), QVariant()}}},
            {QStringLiteral("blob"), QByteArray("\x00\x01", 2)},
            {QString(), QStringLiteral("empty key")}};
}

// 2147483648, the smallest positive value that no longer fits an int. The conversion to qint64
// comes before the addition, which would overflow in int.
const qint64 kAboveInt = qint64(std::numeric_limits<int>::max()) + 1;

// Integers come back as int when they fit and as qlonglong otherwise, whatever type was sent:
// qlonglong -7 returns as int -7, while the unsigned 4000000000 is above 2147483647 and returns as
// qlonglong. A float returns as double; 1.5 is exact in both, so the comparison needs no
// tolerance.
INSTANTIATE_TEST_SUITE_P(
    Values, CodecRoundTrip,
    ::testing::Values(
        RoundTrip{"null_invalid", QVariant(), QVariant()},
        RoundTrip{"null_pointer", QVariant::fromValue(nullptr), QVariant()},
        RoundTrip{"bool_true", true, true}, RoundTrip{"bool_false", false, false},
        RoundTrip{"int_zero", 0, 0},
        RoundTrip{"int_min", std::numeric_limits<int>::min(), std::numeric_limits<int>::min()},
        RoundTrip{"int_max", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        RoundTrip{"int64_fitting_int_narrows", qlonglong(-7), -7},
        RoundTrip{"int64_above_int", qlonglong(kAboveInt), qlonglong(kAboveInt)},
        RoundTrip{"int64_min", qlonglong(std::numeric_limits<qint64>::min()),
                  qlonglong(std::numeric_limits<qint64>::min())},
        RoundTrip{"uint_above_int", 4'000'000'000u, qlonglong(4'000'000'000LL)},
        RoundTrip{"uint64_max_signed", qulonglong(std::numeric_limits<qint64>::max()),
                  qlonglong(std::numeric_limits<qint64>::max())},
        RoundTrip{"short", QVariant::fromValue(short(-12)), -12},
        RoundTrip{"char", QVariant::fromValue(char('A')), 65},
        RoundTrip{"double", 3.141592653589793, 3.141592653589793},
        RoundTrip{"double_negative_tiny", -4.9e-324, -4.9e-324}, RoundTrip{"float_widens", 1.5f, 1.5},
        RoundTrip{"string_empty", QString(), QString()},
        RoundTrip{"string_unicode", QStringLiteral("Grüße, 世界 😀"), QStringLiteral("Grüße, 世界 😀")},
        RoundTrip{"bytes_with_zeros", QByteArray("a\0b\xff", 4), QByteArray("a\0b\xff", 4)},
        RoundTrip{"bytes_empty", QByteArray(), QByteArray()},
        RoundTrip{"list_empty", QVariantList(), QVariantList()},
        RoundTrip{"list_mixed", QVariantList{1, QStringLiteral("two"), QVariant(), QVariantList{false}},
                  QVariantList{1, QStringLiteral("two"), QVariant(), QVariantList{false}}},
        RoundTrip{"string_list_as_list", QStringList{QStringLiteral("a"), QStringLiteral("b")},
                  QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        RoundTrip{"map_empty", QVariantMap(), QVariantMap()},
        RoundTrip{"map_nested", nestedMap(), nestedMap()},
        RoundTrip{"hash_as_map", QVariantHash{{QStringLiteral("k"), 1}},
                  QVariantMap{{QStringLiteral("k"), 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    QVariant value;
    // Fragments that must each occur in the exception's text; matching parts leaves the rest of
    // the wording free to change.
    std::vector<std::string> mentions;
};

void PrintTo(const Refused& row, std::ostream* out) {
    *out << row.name;
}

class CodecRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(CodecRefuses, NamesTypeAndPlace) {
    const Refused& row = GetParam();
    try {
        StandardMessageCodec::encode(row.value);
        // Reached only when encode() did not throw. An exception of another type is not caught
        // below and fails the test through GoogleTest itself.
        FAIL() << "encoded a value it cannot carry";
    } catch (const std::invalid_argument& error) {
        for (const std::string& part : row.mentions) {
            EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

// The expected places are written like an access path that starts at "value". In the deep case the
// list under "items" holds 0 and then the map, hence index [1] before ["when"]. The last row sends
// 18446744073709551615, which is above the largest qint64, so no signed integer can carry it.
INSTANTIATE_TEST_SUITE_P(
    Values, CodecRefuses,
    ::testing::Values(
        Refused{"date_at_root", QDateTime::currentDateTimeUtc(), {"QDateTime", "at value"}},
        Refused{"point_in_list", QVariantList{1, QPoint(1, 2)}, {"QPoint", "value[1]"}},
        Refused{"date_deep_in_map",
                QVariantMap{{QStringLiteral("items"),
                             QVariantList{
                                 0, QVariantMap{{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}}}}},
                {"QDateTime", "value[\"items\"][1][\"when\"]"}},
        Refused{"uint64_beyond_signed", qulonglong(std::numeric_limits<quint64>::max()), {"64", "at value"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a message header: the tag byte, then the size as four bytes, lowest first. withSize(8, 3)
// gives 08 03 00 00 00. The caller appends the content, so the size can promise more than follows.
QByteArray withSize(char tag, quint32 size) {
    QByteArray message(1, tag);
    for (int i = 0; i < 4; ++i) {
        message.append(char((size >> (8 * i)) & 0xff));
    }
    return message;
}

struct Malformed {
    const char* name;
    QByteArray message;
};

void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.name;
}

class CodecRejects : public ::testing::TestWithParam<Malformed> {};

TEST_P(CodecRejects, Malformed) {
    EXPECT_THROW(StandardMessageCodec::decode(GetParam().message), std::invalid_argument);
}

// Tag bytes: 3 integer, 5 string, 7 list, 8 map.
INSTANTIATE_TEST_SUITE_P(
    Messages, CodecRejects,
    ::testing::Values(Malformed{"empty", QByteArray()}, Malformed{"unknown_tag", QByteArray(1, char(0x42))},
                      Malformed{"trailing_bytes", QByteArray("\x00\x00", 2)},
                      Malformed{"integer_short", QByteArray("\x03\x01\x02", 3)},
                      Malformed{"string_longer_than_message", withSize(5, 0xffffffffu) + "abc"},
                      Malformed{"list_count_beyond_message", withSize(7, 0xffffffffu) + QByteArray(8, '\0')},
                      Malformed{"map_count_beyond_message", withSize(8, 3) + QByteArray(5, '\0')},
                      Malformed{"nesting_too_deep",
                                [] {
                                    // 10,000 list headers of five bytes, each announcing one item,
                                    // then a single zero byte. A count of one never exceeds the
                                    // bytes left, so a check on counts alone would let this
                                    // through; the depth has to be limited as well.
                                    QByteArray message;
                                    for (int i = 0; i < 10'000; ++i) {
                                        message += withSize(7, 1);
                                    }
                                    return message + QByteArray(1, '\0');
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandardMessageCodec, EveryCutOfAMessageIsRejected) {
    const QByteArray whole = StandardMessageCodec::encode(nestedMap());
    // Tries every proper prefix, from zero bytes up to one byte short of the whole. The full
    // message is left out because it is valid.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        EXPECT_THROW(StandardMessageCodec::decode(whole.first(length)), std::invalid_argument) << length;
    }
}

TEST(StandardMethodCodec, MethodCallRoundTrip) {
    const MethodCall call{QStringLiteral("setPanel"), nestedMap()};
    EXPECT_EQ(StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call)), call);
    // A method name encoded as an ordinary message, with no arguments after it, must not pass for
    // a method call.
    EXPECT_THROW(
        StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(QStringLiteral("setPanel"))),
        std::invalid_argument);
}

TEST(StandardMethodCodec, EnvelopesCarryResultOrError) {
    EXPECT_TRUE(sameValue(
        StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(nestedMap())),
        nestedMap()));
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope({}), std::invalid_argument);
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x07\x00", 2)), std::invalid_argument);
}

}  // namespace
