/*
 * Pins down the behaviour of small value records: copying with changes, their JSON forms, the
 * reading of stored values and the text for file sizes. The tests build records in memory and
 * compare them with literal JSON or expected values, with no store or network between. Times come
 * from a fake clock or fixed fixtures, which keeps ids and timestamps exact. Expected key names,
 * enum positions and defaults are spelled out here, so changing one in a record shows up as a
 * failure.
 */
#include "data/models/ai_model_parameters.h"
#include "data/models/cached_public_chat.h"
#include "data/models/context_model.h"
#include "data/models/offline_vote_operation.h"
#include "data/models/public_chat.h"
#include "data/models/public_chat_cache_metadata.h"

#include "app/data/record_fixtures.h"
#include "core/constants/file_constraints.h"
#include "core/json/json_read_error.h"
#include "support/fake_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using fixtures::parse;

TEST(AIModelParameters, CopyReplacesTheGivenFieldsAndKeepsTheRest) {
    AIModelParameters tuned;
    tuned.maxTokens = 50;
    tuned.seed = 7;
    tuned.topK = 40;
    tuned.topP = 0.8;
    tuned.webSearchResults = 3;
    // Fields left out of the argument keep the value of the source, so topK stays 40 and seed
    // stays 7.
    const AIModelParameters copy = tuned.copyWith({.temperature = 0.2});
    EXPECT_EQ(
        copy,
        (AIModelParameters{
            .temperature = 0.2, .topP = 0.8, .maxTokens = 50, .topK = 40, .seed = 7, .webSearchResults = 3}));
    // An explicitly given empty optional clears topK, whereas leaving a field out keeps it, as
    // webSearchResults shows with its 3.
    const AIModelParameters cleared =
        tuned.copyWith({.maxTokens = 200, .topK = std::optional<int>(), .seed = 11});
    EXPECT_EQ(cleared.maxTokens, 200);
    EXPECT_EQ(cleared.topK, std::nullopt);
    EXPECT_EQ(cleared.seed, 11);
    EXPECT_EQ(cleared.webSearchResults, 3);
}

TEST(AIModelParameters, DefaultJsonHasSixSnakeCaseKeys) {
    // By default topK and seed are unset and get no key at all, not a null.
    EXPECT_EQ(AIModelParameters().toJson(),
              parse(R"({"temperature": 1.0, "top_p": 1.0, "frequency_penalty": 0.0,
        "presence_penalty": 0.0, "max_tokens": 1000, "web_search_results": 10})"));
}

TEST(ContextModel, CreateUsesTheMillisecondAsId) {
    FakeClock clock;
    const ContextModel first =
        ContextModel::create("https://qt.io", "URL Link", "Qt site", ContextType::url, clock);
    const ContextModel second = ContextModel::create("other", "Item", "s", ContextType::text, clock);
    // The id is the clock's microseconds divided by 1000, here 1700000000000. Two items created in
    // the same millisecond therefore share an id, as the next check shows.
    EXPECT_EQ(first.id, QString::number(clock.now().microsecondsSinceEpoch() / 1000));
    EXPECT_EQ(first.id, second.id);
    EXPECT_EQ(first.toJson(), parse(R"({"id": "1700000000000", "name": "URL Link", "content": "https://qt.io",
                                        "summary": "Qt site", "type": 0})"));
    EXPECT_EQ(ContextModel::fromJson(first.toJson()), first);
}

TEST(ContextModel, ReadingNeedsAllKeysAndAKnownPosition) {
    // The type is stored as a position: 0 is url and 2 is text. Of the bad forms below, 3 lies
    // past the end, 1.5 is not whole and "file" is no number; the others lack the summary or give
    // the id as a number.
    const QJsonObject valid = parse(R"({"id": "1", "name": "n", "content": "c", "summary": "s", "type": 2})");
    EXPECT_EQ(ContextModel::fromJson(valid).type, ContextType::text);
    for (const char* bad : {R"({"id": "1", "name": "n", "content": "c", "summary": "s", "type": 3})",
                            R"({"id": "1", "name": "n", "content": "c", "summary": "s", "type": 1.5})",
                            R"({"id": "1", "name": "n", "content": "c", "summary": "s", "type": "file"})",
                            R"({"id": "1", "name": "n", "content": "c", "type": 1})",
                            R"({"id": 1, "name": "n", "content": "c", "summary": "s", "type": 1})"}) {
        EXPECT_THROW(ContextModel::fromJson(parse(bad)), JsonReadError) << bad;
    }
}

TEST(PublicChatRecords, JsonFormsNestAndWriteNulls) {
    const PublicChat chat{
        .id = "p1",
        .chatId = "c1",
        .title = "Title",
        .preview = "Preview",
        .authorId = "u1",
        .authorName = "Ana",
        .voteCount = 3,
        .createdAt = fixtures::millisTime(),
        .madePublicAt = fixtures::microsTime(),
        .userVoteType = VoteType::downvote,
        .tags = {"qt", "c++"},
    };
    const QJsonObject chatJson = chat.toJson();
    // Unset optional fields count too, since they are written as null and not left out, like
    // authorAvatar.
    EXPECT_EQ(chatJson.size(), 19);
    EXPECT_TRUE(chatJson.value(u"authorAvatar").isNull());
    EXPECT_EQ(chatJson.value(u"userVoteType").toString(), QStringLiteral("downvote"));
    EXPECT_EQ(chatJson.value(u"madePublicAt").toString(), QStringLiteral("2025-03-07T14:05:09.123456Z"));
    EXPECT_EQ(chatJson.value(u"tags"), (QJsonArray{"qt", "c++"}));
    EXPECT_TRUE(chatJson.value(u"isActive").toBool());

    // The cached form nests the chat's own JSON unchanged under "chat" and keeps the original vote
    // state beside it.
    const CachedPublicChat cached{.chat = chat, .cachedAt = fixtures::millisTime(), .originalIsVoted = true};
    const QJsonObject cachedJson = cached.toJson();
    EXPECT_EQ(cachedJson.value(u"chat").toObject(), chatJson);
    EXPECT_EQ(cachedJson.value(u"originalIsVoted"), QJsonValue(true));
    EXPECT_TRUE(cachedJson.value(u"originalUserVoteType").isNull());

    // Only lastRefresh is given, so the remaining values are the record's defaults. The time is
    // printed with three decimals, while madePublicAt above needs six.
    EXPECT_EQ(PublicChatCacheMetadata{.lastRefresh = fixtures::millisTime()}.toJson(),
              parse(R"({"lastRefresh": "2025-03-07T14:05:09.120Z", "totalPages": 0, "hasMorePages": true,
                        "expiryMinutes": 15, "version": 1})"));
    const OfflineVoteOperation vote{.id = "v",
                                    .chatId = "c",
                                    .operation = VoteOperationType::removeVote,
                                    .queuedAt = fixtures::millisTime()};
    EXPECT_EQ(vote.toJson().value(u"operation").toString(), QStringLiteral("removeVote"));
    EXPECT_EQ(vote.toJson().value(u"maxRetries").toInt(), 3);
}

TEST(VoteOperationType, StoredByteFallsBackToUpvote) {
    EXPECT_EQ(toStoredByte(VoteOperationType::removeVote), 2);
    EXPECT_EQ(voteOperationTypeFromStoredByte(1), VoteOperationType::downvote);
    EXPECT_EQ(voteOperationTypeFromStoredByte(2), VoteOperationType::removeVote);
    // A byte that matches no operation does not fail but reads as upvote.
    EXPECT_EQ(voteOperationTypeFromStoredByte(7), VoteOperationType::upvote);
}

TEST(FileConstraints, SizeTexts) {
    EXPECT_EQ(FileConstraints::formatFileSize(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(FileConstraints::formatFileSize(1024), QStringLiteral("1.0 KB"));
    // The unit is chosen before rounding: 1,048,575 is one byte short of a megabyte, so it stays
    // in KB, and 1023.999 rounds to 1024.0.
    EXPECT_EQ(FileConstraints::formatFileSize(1'048'575), QStringLiteral("1024.0 KB"));
    EXPECT_EQ(FileConstraints::formatFileSize(1'572'864), QStringLiteral("1.5 MB"));
    EXPECT_EQ(FileConstraints::maxFileSizeFormatted(), QStringLiteral("50.0 MB"));
}

}  // namespace
