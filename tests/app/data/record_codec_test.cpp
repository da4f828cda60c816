/*
 * Checks how records are laid out as bytes in a box and how they are read back, including input
 * that is cut short, has fields of the wrong kind or comes from a later version. Field tables
 * written by hand serve as the reference: recordBytes turns them into the bytes a record should
 * have, readValue runs those through the adapters, and writeValue gives the bytes the adapters
 * produce. Tables of cases compare records with field tables in both directions, and the public
 * chat records also pass through a box on disk. The closing tests cover which adapters get
 * registered, and by which call.
 */
#include "data/local/record_codec.h"
#include "data/local/box_registrar.h"
#include "data/local/building_block_adapter.h"
#include "data/local/cached_public_chat_adapter.h"
#include "data/local/duration_adapter.h"
#include "data/local/offline_vote_operation_adapter.h"
#include "data/local/public_chat_adapter.h"
#include "data/local/public_chat_box_service.h"
#include "data/local/public_chat_cache_metadata_adapter.h"
#include "data/local/transcription_model_adapter.h"
#include "data/local/vote_operation_type_adapter.h"

#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"
#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_store.h"
#include "platform/boxstore/box_writer.h"

#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <variant>
#include <vector>

namespace {

using Fields = std::vector<std::pair<quint8, BoxValue>>;

// Built on the first call and kept until the process ends, so the returned reference stays valid
// for the readers and writers made from it. PublicChat and Duration are added by hand because
// registerAdapters leaves them out, while cached chats and transcriptions contain records of these
// types.
const AdapterRegistry& adapters() {
    static const BoxStore& store = []() -> const BoxStore& {
        static BoxStore made;
        BoxRegistrar::registerAdapters(made);
        made.registerAdapter(std::make_shared<PublicChatAdapter>());
        made.registerAdapter(std::make_shared<DurationAdapter>());
        return made;
    }();
    return store.adapters();
}

// A record value as an adapter of `typeId` would find it in a box: the record tag, the type id as a
// varint, the announced field count, then the fields as given.
QByteArray recordBytes(quint32 typeId, const Fields& fields, int announcedCount = -1) {
    QByteArray bytes(1, '\x0a');
    // Seven bits per byte, lowest first, with the high bit set while more follow. Type id 3 takes
    // the single byte 03. An id of 200 would take c8 01: its low seven bits are 48, the high bit
    // makes that c8, and the shift leaves 1, which ends the loop.
    for (quint32 id = typeId;; id >>= 7) {
        bytes.append(static_cast<char>(id >= 0x80 ? (id & 0x7f) | 0x80 : id));
        if (id < 0x80) {
            break;
        }
    }
    BoxWriter body(adapters());
    // A negative count means the true number of fields. Passing another number makes the header
    // disagree with the body, as in the test that announces 6 fields and supplies 5.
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

// The same values as fullBlock, as numbered fields, so a change to one of the two needs the same
// change in the other. The table is complete and in order: index n holds field n, which a later
// test relies on.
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

// Appends without looking for an existing entry, so a number already in the table then occurs
// twice. That is wanted for the row where a later title replaces an earlier one; replaced removes
// the old entry first.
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
        // EXPECT_THROW would check the type alone; the catch block looks at the kind as well. The
        // announced fields are all present in these rows, so the complaint concerns their content,
        // hence the kind format. FAIL returns from the test, and an exception of another type
        // escapes and fails it.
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

// A missing title and a null source both read as nullopt, but an integer in the title's place
// fails, so a wrong kind is not treated as missing. A missing content, a null id or a text where
// the time belongs fails the read. When field 3 occurs twice, as title and then second, the later
// one wins. Field 9 is unknown and changes nothing.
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
    // Fields 5 to 7 are left out and have to come back as nullopt, 0 and nullopt, as in the model.
    // Field 3 is a record of its own, so reading it needs the duration adapter in the same
    // registry.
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
    // Cuts at every length from 0 to one byte short of the whole, so the input ends before the
    // tag, before the type id, before the count and then at each point within the fields. No cut
    // may produce a record from the part that is there.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(readValue(whole.first(length)), BoxRangeError);
    }
    EXPECT_THROW(readValue(recordBytes(BuildingBlockAdapter::kTypeId, blockFields(), 6)), BoxRangeError)
        << "a count larger than the fields that follow";
}

TEST(RecordCodec, BuildingBlockWritesItsFiveFieldsInOrder) {
    BuildingBlock block = fullBlock();
    // A missing title is still written, as field 3 with a null, so the count stays 5 and the later
    // field keeps its place. Comparing as hex text makes a failure readable byte by byte.
    block.title.reset();
    const QByteArray bytes = writeValue(BoxValue::fromRecord(block));
    const Fields all = blockFields();
    EXPECT_EQ(bytes.toHex(' '),
              recordBytes(BuildingBlockAdapter::kTypeId, {all[0], all[1], all[2], {3, BoxValue()}, all[4]})
                  .toHex(' '));
    EXPECT_EQ(*readValue(bytes).recordAs<BuildingBlock>(), block);
}

TEST(TranscriptionModelAdapter, RoundTripsAndReadsNumbersLeniently) {
    // The duration is negative and the last time differs from the first, so neither a lost sign
    // nor a swap of fields 2 and 7 could pass.
    const TranscriptionModel model{QStringLiteral("4f1c0d7e-0000-4000-8000-000000000000"),
                                   QStringLiteral("Hallo Welt"),
                                   kCreated,
                                   std::chrono::microseconds(-42),
                                   10,
                                   QStringLiteral("/tmp/a.wav"),
                                   2,
                                   kCreated + std::chrono::seconds(5)};
    EXPECT_EQ(*readValue(writeValue(BoxValue::fromRecord(model))).recordAs<TranscriptionModel>(), model);

    // The numbers in fields 4 and 6 are doubles and lose their fraction toward zero: 12.9 becomes
    // 12 and -3.7 becomes -3, where rounding down would give -4. The text is one character long
    // while the length reads 12, so the stored length is taken as it is and not computed from the
    // text.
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

    // Index 3 is field 3 here because the table lists 0 to 4 without a gap; after that, index 5 is
    // field 6. The leniency ends at the duration: a bare integer 7 is refused, although the
    // duration record holds the same number. Field 4 may be a double but not absent, as the last
    // check shows.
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
        // Type id 11 is below 128 and so takes one byte, which puts the content at offset 2. There
        // is no field count and no field number: what follows is exactly what a plain integer
        // value looks like.
        EXPECT_EQ(bytes.mid(2), writeValue(BoxValue::fromInt(micros)))
            << "tag 10, type id 11, then the integer";
        EXPECT_EQ(readValue(bytes).recordAs<std::chrono::microseconds>()->count(), micros);
    }
}

// The public chat cache records. Field tables as the records' box formats lay them out.

using CacheRecord = std::variant<PublicChat, CachedPublicChat, PublicChatCacheMetadata, OfflineVoteOperation,
                                 VoteOperationType>;

// The visitor is instantiated for each alternative, so fromRecord receives the concrete record
// type and not the variant, for which no adapter is registered.
BoxValue cacheRecordValue(const CacheRecord& record) {
    return std::visit([](const auto& held) { return BoxValue::fromRecord(held); }, record);
}

// The type to look for comes from the expected record, so a value of another record type gives
// null and fails instead of being compared. ASSERT_NE leaves just the lambda, before the null
// pointer is used; the caller goes on.
void expectCacheRecord(const BoxValue& value, const CacheRecord& expected) {
    std::visit(
        [&value](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            const T* read = value.recordAs<T>();
            ASSERT_NE(read, nullptr) << "the value holds no record of the expected type";
            EXPECT_EQ(*read, held);
        },
        expected);
}

BoxValue dateTimeValue(const Timestamp& time) {
    return BoxValue::fromDateTime(time.microsecondsSinceEpoch());
}

BoxValue textValue(const char* text) {
    return BoxValue::fromText(QString::fromUtf8(text));
}

const Timestamp kPublished = kCreated + std::chrono::hours(2);

// Every stored field away from its default.
PublicChat storedChat() {
    return PublicChat{
        .id = QStringLiteral("public-1"),
        .chatId = QStringLiteral("chat-1"),
        .title = QStringLiteral("Über Qt"),
        .preview = QStringLiteral("How do I ..."),
        .authorId = QStringLiteral("user-1"),
        .authorName = QStringLiteral("Ada"),
        .authorAvatar = QStringLiteral("https://cdn.example.test/ada.png"),
        .voteCount = -3,
        .commentCount = 12,
        .createdAt = kCreated,
        .madePublicAt = kPublished,
        .isVotedByCurrentUser = true,
        .tags = {QStringLiteral("qt"), QStringLiteral("c++")},
        .isActive = false,
    };
}

Fields chatFields() {
    return {{0, textValue("public-1")},
            {1, textValue("chat-1")},
            {2, textValue("Über Qt")},
            {3, textValue("How do I ...")},
            {4, textValue("user-1")},
            {5, textValue("Ada")},
            {6, textValue("https://cdn.example.test/ada.png")},
            {7, BoxValue::fromInt(-3)},
            {8, BoxValue::fromInt(12)},
            {9, dateTimeValue(kCreated)},
            {10, dateTimeValue(kPublished)},
            {11, BoxValue::fromBool(true)},
            {12, BoxValue::fromList({textValue("qt"), textValue("c++")})},
            {13, BoxValue::fromBool(false)}};
}

// Only the fields without default.
Fields requiredChatFields() {
    // The avatar, field 6, is optional, and 7, 8 and 11 to 13 have defaults. The indexes equal the
    // field numbers because chatFields lists 0 to 13 without a gap.
    const Fields all = chatFields();
    return {all[0], all[1], all[2], all[3], all[4], all[5], all[9], all[10]};
}

// What a read of requiredChatFields must give. The fields reset here are the ones that table
// leaves out. Note that isActive falls back to true, so a chat stored without the field counts as
// active.
PublicChat defaultChat() {
    PublicChat chat = storedChat();
    chat.authorAvatar.reset();
    chat.voteCount = 0;
    chat.commentCount = 0;
    chat.isVotedByCurrentUser = false;
    chat.tags = {};
    chat.isActive = true;
    return chat;
}

PublicChat chatWithVotes(int voteCount) {
    PublicChat chat = storedChat();
    chat.voteCount = voteCount;
    return chat;
}

CachedPublicChat storedCached() {
    return CachedPublicChat{
        .chat = storedChat(),
        .cachedAt = kCreated + std::chrono::minutes(5),
        .page = 3,
        .isModified = true,
        .originalVoteCount = 4,
        .originalIsVoted = false,
        .originalUpvoteCount = 7,
        .originalDownvoteCount = 3,
        .originalUserVoteType = VoteType::downvote,
    };
}

// Field 0 holds a whole chat as a nested record. The vote type in field 8 is stored as its name,
// whereas the operation of an offline vote is a record of type id 3 with a body of one byte.
Fields cachedFields() {
    return {{0, BoxValue::fromRecord(storedChat())},
            {1, dateTimeValue(kCreated + std::chrono::minutes(5))},
            {2, BoxValue::fromInt(3)},
            {3, BoxValue::fromBool(true)},
            {4, BoxValue::fromInt(4)},
            {5, BoxValue::fromBool(false)},
            {6, BoxValue::fromInt(7)},
            {7, BoxValue::fromInt(3)},
            {8, textValue("downvote")}};
}

CachedPublicChat bareCached() {
    return CachedPublicChat{.chat = storedChat(), .cachedAt = kCreated + std::chrono::minutes(5)};
}

CachedPublicChat cachedWith(int page, std::optional<int> originalVoteCount,
                            std::optional<int> originalUpvoteCount) {
    CachedPublicChat cached = bareCached();
    cached.page = page;
    cached.originalVoteCount = originalVoteCount;
    cached.originalUpvoteCount = originalUpvoteCount;
    return cached;
}

PublicChatCacheMetadata storedMetadata() {
    return PublicChatCacheMetadata{
        .lastRefresh = kCreated, .totalPages = 9, .hasMorePages = false, .expiryMinutes = 60, .version = 2};
}

Fields metadataFields() {
    return {{0, dateTimeValue(kCreated)},
            {1, BoxValue::fromInt(9)},
            {2, BoxValue::fromBool(false)},
            {3, BoxValue::fromInt(60)},
            {4, BoxValue::fromInt(2)}};
}

PublicChatCacheMetadata metadataWith(int totalPages, int expiryMinutes, int version) {
    return PublicChatCacheMetadata{.lastRefresh = kCreated,
                                   .totalPages = totalPages,
                                   .expiryMinutes = expiryMinutes,
                                   .version = version};
}

OfflineVoteOperation storedVote() {
    return OfflineVoteOperation{
        .id = QStringLiteral("vote-1"),
        .chatId = QStringLiteral("public-1"),
        .operation = VoteOperationType::removeVote,
        .queuedAt = kCreated,
        .retryCount = 2,
        .maxRetries = 5,
        .lastError = QStringLiteral("offline"),
    };
}

Fields voteFields() {
    return {{0, textValue("vote-1")},
            {1, textValue("public-1")},
            {2, BoxValue::fromRecord(VoteOperationType::removeVote)},
            {3, dateTimeValue(kCreated)},
            {4, BoxValue::fromInt(2)},
            {5, BoxValue::fromInt(5)},
            {6, textValue("offline")}};
}

OfflineVoteOperation voteWith(int retryCount, int maxRetries, std::optional<QString> lastError) {
    OfflineVoteOperation vote = storedVote();
    vote.retryCount = retryCount;
    vote.maxRetries = maxRetries;
    vote.lastError = std::move(lastError);
    return vote;
}

// The new entry goes to the end: replacing field 7 of a chat moves it behind 13. The readable rows
// built this way therefore also show that the reader goes by number and not by position.
Fields replaced(Fields fields, quint8 number, BoxValue value) {
    return with(without(std::move(fields), number), number, std::move(value));
}

// Widened before adding, because adding 1 to the largest int would overflow. The result,
// 2147483648, fits the stored integer but not an int field.
constexpr qint64 kBeyondInt = qint64(std::numeric_limits<int>::max()) + 1;

struct CacheReadCase {
    const char* name;
    quint32 typeId;
    Fields fields;
    // Nothing when the read must fail.
    std::optional<CacheRecord> expected;
};

class PublicChatCacheReading : public ::testing::TestWithParam<CacheReadCase> {};

TEST_P(PublicChatCacheReading, BuildsTheRecordFromItsFieldTable) {
    const QByteArray bytes = recordBytes(GetParam().typeId, GetParam().fields);
    if (!GetParam().expected) {
        try {
            readValue(bytes);
            FAIL() << "the record was read";
        } catch (const BoxError& error) {
            EXPECT_EQ(error.kind(), BoxError::Kind::format) << error.what();
        }
        return;
    }
    expectCacheRecord(readValue(bytes), *GetParam().expected);
}

// The adapters differ in how strict they are. A chat refuses the double 3.0 as a vote count, while
// the other three cut doubles toward zero: 2.9 to 2, -4.7 to -4, 9.99 to 9. Range still counts:
// 1e12 as a page fails, as does 2147483648 as a comment count, whereas the smallest int fits.
// Flags and names get no leniency: the integer 0 is no value for hasMorePages, and removeVote,
// though an operation, is no name of a vote type.
INSTANTIATE_TEST_SUITE_P(
    Fields, PublicChatCacheReading,
    ::testing::Values(
        CacheReadCase{"chat_all_fields", PublicChatAdapter::kTypeId, chatFields(), storedChat()},
        CacheReadCase{"chat_only_required_fields", PublicChatAdapter::kTypeId, requiredChatFields(),
                      defaultChat()},
        CacheReadCase{
            "chat_nulls_take_defaults", PublicChatAdapter::kTypeId,
            replaced(replaced(replaced(chatFields(), 7, BoxValue()), 12, BoxValue()), 13, BoxValue()),
            [] {
                // Fields 7, 12 and 13 were replaced by nulls, which count as absent: 0 votes, no
                // tags and an active chat. The remaining fields keep their stored values.
                PublicChat chat = storedChat();
                chat.voteCount = 0;
                chat.tags = {};
                chat.isActive = true;
                return chat;
            }()},
        CacheReadCase{"chat_unknown_field_ignored", PublicChatAdapter::kTypeId,
                      with(chatFields(), 14, textValue("from a later version")), storedChat()},
        CacheReadCase{"chat_int_limits", PublicChatAdapter::kTypeId,
                      replaced(chatFields(), 7, BoxValue::fromInt(std::numeric_limits<int>::min())),
                      chatWithVotes(std::numeric_limits<int>::min())},
        CacheReadCase{"chat_vote_count_as_double", PublicChatAdapter::kTypeId,
                      replaced(chatFields(), 7, BoxValue::fromDouble(3.0)), std::nullopt},
        CacheReadCase{"chat_comment_count_beyond_int", PublicChatAdapter::kTypeId,
                      replaced(chatFields(), 8, BoxValue::fromInt(kBeyondInt)), std::nullopt},
        CacheReadCase{"chat_missing_title", PublicChatAdapter::kTypeId, without(chatFields(), 2),
                      std::nullopt},
        CacheReadCase{"chat_missing_made_public_at", PublicChatAdapter::kTypeId, without(chatFields(), 10),
                      std::nullopt},
        CacheReadCase{"chat_tag_that_is_no_text", PublicChatAdapter::kTypeId,
                      replaced(chatFields(), 12, BoxValue::fromList({textValue("qt"), BoxValue::fromInt(1)})),
                      std::nullopt},

        CacheReadCase{"cached_all_fields", CachedPublicChatAdapter::kTypeId, cachedFields(), storedCached()},
        CacheReadCase{"cached_only_chat_and_time",
                      CachedPublicChatAdapter::kTypeId,
                      {cachedFields()[0], cachedFields()[1]},
                      bareCached()},
        CacheReadCase{"cached_numbers_truncated",
                      CachedPublicChatAdapter::kTypeId,
                      {cachedFields()[0],
                       cachedFields()[1],
                       {2, BoxValue::fromDouble(2.9)},
                       {4, BoxValue::fromDouble(-4.7)},
                       {6, BoxValue::fromInt(8)}},
                      cachedWith(2, -4, 8)},
        CacheReadCase{"cached_page_beyond_int", CachedPublicChatAdapter::kTypeId,
                      replaced(cachedFields(), 2, BoxValue::fromDouble(1e12)), std::nullopt},
        CacheReadCase{"cached_vote_type_no_name", CachedPublicChatAdapter::kTypeId,
                      replaced(cachedFields(), 8, textValue("removeVote")), std::nullopt},
        CacheReadCase{"cached_vote_type_as_byte", CachedPublicChatAdapter::kTypeId,
                      replaced(cachedFields(), 8, BoxValue::fromInt(1)), std::nullopt},
        CacheReadCase{"cached_chat_not_a_record", CachedPublicChatAdapter::kTypeId,
                      replaced(cachedFields(), 0, textValue("public-1")), std::nullopt},
        CacheReadCase{"cached_missing_cached_at", CachedPublicChatAdapter::kTypeId,
                      without(cachedFields(), 1), std::nullopt},

        CacheReadCase{"metadata_all_fields", PublicChatCacheMetadataAdapter::kTypeId, metadataFields(),
                      storedMetadata()},
        CacheReadCase{"metadata_only_last_refresh",
                      PublicChatCacheMetadataAdapter::kTypeId,
                      {metadataFields()[0]},
                      PublicChatCacheMetadata{.lastRefresh = kCreated}},
        CacheReadCase{"metadata_numbers_truncated",
                      PublicChatCacheMetadataAdapter::kTypeId,
                      {metadataFields()[0],
                       {1, BoxValue::fromDouble(3.99)},
                       {3, BoxValue::fromDouble(30.5)},
                       {4, BoxValue::fromDouble(-2.5)}},
                      metadataWith(3, 30, -2)},
        CacheReadCase{"metadata_unknown_fields_ignored", PublicChatCacheMetadataAdapter::kTypeId,
                      with(with(metadataFields(), 5, BoxValue::fromInt(1)), 200, BoxValue()),
                      storedMetadata()},
        CacheReadCase{"metadata_missing_last_refresh", PublicChatCacheMetadataAdapter::kTypeId,
                      without(metadataFields(), 0), std::nullopt},
        CacheReadCase{"metadata_has_more_pages_as_integer", PublicChatCacheMetadataAdapter::kTypeId,
                      replaced(metadataFields(), 2, BoxValue::fromInt(0)), std::nullopt},

        CacheReadCase{"vote_all_fields", OfflineVoteOperationAdapter::kTypeId, voteFields(), storedVote()},
        CacheReadCase{"vote_only_required_fields", OfflineVoteOperationAdapter::kTypeId,
                      without(without(without(voteFields(), 4), 5), 6), voteWith(0, 3, std::nullopt)},
        CacheReadCase{
            "vote_counts_truncated", OfflineVoteOperationAdapter::kTypeId,
            replaced(replaced(voteFields(), 4, BoxValue::fromDouble(1.5)), 5, BoxValue::fromDouble(9.99)),
            voteWith(1, 9, QStringLiteral("offline"))},
        CacheReadCase{"vote_operation_as_integer", OfflineVoteOperationAdapter::kTypeId,
                      replaced(voteFields(), 2, BoxValue::fromInt(2)), std::nullopt},
        CacheReadCase{"vote_missing_operation", OfflineVoteOperationAdapter::kTypeId,
                      without(voteFields(), 2), std::nullopt},
        CacheReadCase{"vote_missing_queued_at", OfflineVoteOperationAdapter::kTypeId,
                      without(voteFields(), 3), std::nullopt}),
    [](const ::testing::TestParamInfo<CacheReadCase>& info) { return std::string(info.param.name); });

struct CacheRoundTripCase {
    const char* name;
    CacheRecord written;
    // Equals the written record unless that one holds fields its adapter does not store.
    CacheRecord expected;
    // The fields the adapter writes, where the row checks them.
    std::optional<std::pair<quint32, Fields>> layout;
};

CachedPublicChat cachedWithoutOriginals() {
    CachedPublicChat cached = bareCached();
    cached.page = 1;
    return cached;
}

// A cached chat without originals still writes all nine fields: 4 to 8 go out as nulls, in order,
// so the count does not depend on the content.
Fields cachedFieldsWithoutOriginals() {
    Fields fields = {
        cachedFields()[0], cachedFields()[1], {2, BoxValue::fromInt(1)}, {3, BoxValue::fromBool(false)}};
    for (quint8 number = 4; number <= 8; ++number) {
        fields.emplace_back(number, BoxValue());
    }
    return fields;
}

// Through a real encrypted box: written by one store, read by the next one opened on the same folder.
class PublicChatCacheRoundTrip : public ::testing::TestWithParam<CacheRoundTripCase> {
protected:
    // Each call gives a separate store on the same folder, so the files are what links the writing
    // one to the reading one. Both need the same adapters: after registerAdapters a store still
    // has none for PublicChat and Duration.
    std::unique_ptr<BoxStore> openStore() {
        auto store = std::make_unique<BoxStore>();
        store->init(m_dir.path());
        BoxRegistrar::registerAdapters(*store);
        store->registerAdapter(std::make_shared<PublicChatAdapter>());
        store->registerAdapter(std::make_shared<DurationAdapter>());
        return store;
    }

    static BoxCipher cipher() { return BoxCipher(QByteArray(32, '\x2a')); }

    QTemporaryDir m_dir;
};

TEST_P(PublicChatCacheRoundTrip, IsWrittenFieldByFieldAndComesBackFromABox) {
    ASSERT_TRUE(m_dir.isValid());
    const BoxValue written = cacheRecordValue(GetParam().written);
    // Compares the bytes with the hand-written table, which a round trip alone cannot do: a writer
    // and a reader that swapped the same two fields would still agree with each other.
    if (GetParam().layout) {
        const auto& [typeId, fields] = *GetParam().layout;
        EXPECT_EQ(writeValue(written).toHex(' '), recordBytes(typeId, fields).toHex(' '));
    }
    {
        // The inner block destroys the writing store before the second one is opened, so the
        // record has to come from disk and not from a box still held in memory.
        const std::unique_ptr<BoxStore> store = openStore();
        store->openBox(QStringLiteral("cache"), cipher())->put(QStringLiteral("record"), written);
    }
    const std::unique_ptr<BoxStore> store = openStore();
    expectCacheRecord(store->openBox(QStringLiteral("cache"), cipher())->get(QStringLiteral("record")),
                      GetParam().expected);
}

TEST_P(PublicChatCacheRoundTrip, InputCutShortIsARangeError) {
    const QByteArray whole = writeValue(cacheRecordValue(GetParam().written));
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(readValue(whole.first(length)), BoxRangeError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, PublicChatCacheRoundTrip,
    ::testing::Values(
        CacheRoundTripCase{"chat_unstored_fields_come_back_as_defaults",
                           [] {
                               // None of these five has a number in chatFields, and the expected
                               // record is storedChat, so they have to come back as defaults.
                               // Setting them must not change the written bytes either.
                               PublicChat chat = storedChat();
                               chat.upvoteCount = 5;
                               chat.downvoteCount = 8;
                               chat.netVoteScore = -3;
                               chat.userVoteType = VoteType::downvote;
                               chat.approve = true;
                               return chat;
                           }(),
                           storedChat(), std::pair{PublicChatAdapter::kTypeId, chatFields()}},
        CacheRoundTripCase{"chat_with_defaults", defaultChat(), defaultChat(), std::nullopt},
        CacheRoundTripCase{"cached_with_originals", storedCached(), storedCached(),
                           std::pair{CachedPublicChatAdapter::kTypeId, cachedFields()}},
        CacheRoundTripCase{"cached_without_originals", cachedWithoutOriginals(), cachedWithoutOriginals(),
                           std::pair{CachedPublicChatAdapter::kTypeId, cachedFieldsWithoutOriginals()}},
        CacheRoundTripCase{"metadata", storedMetadata(), storedMetadata(),
                           std::pair{PublicChatCacheMetadataAdapter::kTypeId, metadataFields()}},
        CacheRoundTripCase{"vote", storedVote(), storedVote(),
                           std::pair{OfflineVoteOperationAdapter::kTypeId, voteFields()}},
        CacheRoundTripCase{"vote_without_error", voteWith(0, 3, std::nullopt), voteWith(0, 3, std::nullopt),
                           std::nullopt},
        CacheRoundTripCase{"vote_operation_type", VoteOperationType::downvote, VoteOperationType::downvote,
                           std::nullopt}),
    [](const ::testing::TestParamInfo<CacheRoundTripCase>& info) { return std::string(info.param.name); });

struct VoteByteCase {
    const char* name;
    quint8 byte;
    VoteOperationType read;
};

class VoteOperationTypeBytes : public ::testing::TestWithParam<VoteByteCase> {};

TEST_P(VoteOperationTypeBytes, ReadsTheByteAndWritesThePosition) {
    // Tag 10 and type id 3, then the bare byte with no field count. Byte 7 reads as upvote, and
    // writing that gives 0, so an unknown byte is not kept when the record is written again. The
    // byte written is the enumerator's number, so reordering the enum would change what is stored.
    const QByteArray bytes{"\x0a\x03", 2};
    expectCacheRecord(readValue(bytes + char(GetParam().byte)), GetParam().read);
    EXPECT_EQ(writeValue(BoxValue::fromRecord(GetParam().read)),
              bytes + char(static_cast<int>(GetParam().read)));
}

// The bytes 3, 7 and 255 fall back to upvote rather than fail, in contrast to an unknown vote type
// name in a cached chat, which fails the read.
INSTANTIATE_TEST_SUITE_P(Table, VoteOperationTypeBytes,
                         ::testing::Values(VoteByteCase{"upvote", 0, VoteOperationType::upvote},
                                           VoteByteCase{"downvote", 1, VoteOperationType::downvote},
                                           VoteByteCase{"removeVote", 2, VoteOperationType::removeVote},
                                           VoteByteCase{"three_is_upvote", 3, VoteOperationType::upvote},
                                           VoteByteCase{"seven_is_upvote", 7, VoteOperationType::upvote},
                                           VoteByteCase{"255_is_upvote", 255, VoteOperationType::upvote}),
                         [](const ::testing::TestParamInfo<VoteByteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BoxRegistrar, RegistersTheRecordAdaptersButNotPublicChatOrDuration) {
    BoxStore store;
    // The two left out have to be registered separately: PublicChat through PublicChatBoxService
    // or directly, and Duration wherever transcriptions are stored, as their field 3 is a duration
    // record.
    BoxRegistrar::registerAdapters(store);
    for (const quint32 typeId :
         {BuildingBlockAdapter::kTypeId, CachedPublicChatAdapter::kTypeId,
          OfflineVoteOperationAdapter::kTypeId, PublicChatCacheMetadataAdapter::kTypeId,
          TranscriptionModelAdapter::kTypeId, VoteOperationTypeAdapter::kTypeId}) {
        EXPECT_TRUE(store.isAdapterRegistered(typeId)) << typeId;
    }
    EXPECT_FALSE(store.isAdapterRegistered(PublicChatAdapter::kTypeId));
    EXPECT_FALSE(store.isAdapterRegistered(DurationAdapter::kTypeId));
}

struct Squatter {};

// Another record under PublicChat's type id.
class SquatterAdapter final : public TypedAdapter<Squatter> {
public:
    // The id is what matters. The two functions below neither read nor write anything, since this
    // adapter just has to be in the way when PublicChat wants the same id.
    quint32 typeId() const override { return PublicChatAdapter::kTypeId; }

protected:
    Squatter readRecord(BoxReader&) const override { return {}; }
    void writeRecord(BoxWriter&, const Squatter&) const override {}
};

// One test, because the flag that makes later calls no-ops lives as long as the process.
TEST(PublicChatBoxService, RegistersTypeIdFourOncePerProcessAndReportsATakenId) {
    // Needs a process in which initialize has not succeeded yet, or the first call would return
    // without trying and report nothing. The capture starts before that call, so the line counts
    // below include its error.
    LogCapture capture;
    BoxStore taken;
    taken.registerAdapter(std::make_shared<SquatterAdapter>());
    const std::exception_ptr failure = failureOf(PublicChatBoxService::initialize(taken));
    ASSERT_TRUE(failure) << "type id 4 was taken";
    // Rethrowing is the way to look inside an exception_ptr. The ASSERT above keeps a null one
    // from getting here, since rethrowing null is undefined behaviour. The kind adapter sets a
    // taken id apart from the format errors of unreadable records.
    try {
        std::rethrow_exception(failure);
    } catch (const BoxError& error) {
        EXPECT_EQ(error.kind(), BoxError::Kind::adapter);
    }
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(
        QStringLiteral("[E] quillox: PublicChatBoxService | Failed to initialize PublicChatBoxService: ")))
        << capture.lines()[0].toStdString();

    BoxStore store;
    EXPECT_FALSE(failureOf(PublicChatBoxService::initialize(store))) << "a failed call leaves the flag unset";
    EXPECT_FALSE(failureOf(PublicChatBoxService::initialize(store)));
    ASSERT_NE(store.adapters().adapter(PublicChatAdapter::kTypeId), nullptr);
    EXPECT_EQ(*store.adapters().adapter(PublicChatAdapter::kTypeId), PublicChatAdapter());
    // mid(1) skips the error line of the failed call. One info line remains for two successful
    // calls, so the second did nothing.
    EXPECT_EQ(
        capture.lines().mid(1),
        QStringList(QStringLiteral("[I] quillox: PublicChatBoxService | PublicChatBoxService initialized")));

    // The flag belongs to the process and not to the store: this store gets success without the
    // adapter. Code that needs PublicChat in a further store has to register it directly, as
    // adapters() and openStore() do.
    BoxStore later;
    EXPECT_FALSE(failureOf(PublicChatBoxService::initialize(later)));
    EXPECT_FALSE(later.isAdapterRegistered(PublicChatAdapter::kTypeId))
        << "the process registered it already";
}

}  // namespace
