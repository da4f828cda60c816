// The community repository against the local backend on PostgreSQL under the schema's row-level
// security, with Ada and Ben signed in on their own clients.

#include "data/repositories/supabase_community_repository.h"

#include "app/data/community_world.h"
#include "core/exceptions/general_exception.h"
#include "platform/backend/backend_exception.h"
#include "platform/backend/backend_query.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/task_outcome.h"

#include <QColor>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Rethrows the stored exception to find its type. The result is empty both when there was no error
// and when the error was of another type, so a caller has to check it before reading the status or
// code.
std::optional<BackendError> backendErrorOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const BackendException& failure) {
        return failure.error();
    } catch (...) {
    }
    return std::nullopt;
}

// A post without a highlight still adds an entry, so the list keeps the length and order of the
// page.
QStringList highlightsOf(const QList<CommunityPost>& posts) {
    QStringList highlights;
    for (const CommunityPost& post : posts) {
        highlights.append(post.highlight.value_or(QStringLiteral("(none)")));
    }
    return highlights;
}

// What a search for the symbols post must find only it: `%` and `_` are no wildcards, and the
// parentheses, dots and quotes are no syntax.
const QString kSymbolsHighlight = QStringLiteral(R"(Cat "q" 3.5% _x_ (tabby) naps)");
// Differs from the symbols post just where wildcards would match: `%` would accept the 9 after
// 3.5, and `_x_` would accept axb. A search that returns this post has treated its text as a
// pattern.
const QString kSymbolsDecoy = QStringLiteral(R"(Cat "q" 3.59 axb (tabby) naps)");

// Gives each test a fresh world holding one repository for Ada, one for Ben and one without a
// sign-in. The post ids stay empty until seedFeed has run, so tests that use them must call it
// first.
class CommunityRepositoryTest : public ::testing::Test {
protected:
    // Three posts in front, twenty-three fillers of Ben's behind them, and posts Ben must not see.
    void seedFeed() {
        // The newest post, so it leads every feed that may show it. It is also the one seeded with
        // an image here, and the one post of Ada's that the mixables read returns.
        sunset = world.seedPost({.userId = world.adaId,
                                 .highlight = QStringLiteral("Sunset over the sea"),
                                 .ageMinutes = 1,
                                 .topics = {QStringLiteral("Nature")},
                                 .hashtags = {QStringLiteral("sea"), QStringLiteral("sun")},
                                 .image = QStringLiteral("https://pictures.test/sunset.png")});
        symbols = world.seedPost({.userId = world.adaId,
                                  .highlight = kSymbolsHighlight,
                                  .ageMinutes = 2,
                                  .mode = QStringLiteral("mix"),
                                  .topics = {QStringLiteral("Art"), QStringLiteral("Sci-Fi")},
                                  .hashtags = {QStringLiteral("cats")}});
        // The words "a robot" occur in the prompt but not in the highlight "Ben's robot", which
        // lets a search prove that the prompt is searched as well.
        robot = world.seedPost({.userId = world.benId,
                                .highlight = QStringLiteral("Ben's robot"),
                                .ageMinutes = 3,
                                .userPrompt = QStringLiteral("draw a robot, please"),
                                .mode = QStringLiteral("imagine"),
                                .topics = {QStringLiteral("Sci-Fi")},
                                .hashtags = {QStringLiteral("robots")}});
        world.seedPost({.userId = world.benId, .highlight = kSymbolsDecoy, .ageMinutes = 4});
        // Ages of 10 to 31 minutes place the fillers behind the posts above. Ben can then read 26
        // posts: sunset, symbols, robot, the decoy and these 22, which makes pages of 10, 10 and
        // 6.
        for (int index = 0; index < 22; ++index) {
            world.seedPost({.userId = world.benId,
                            .highlight = QStringLiteral("Filler %1").arg(index),
                            .ageMinutes = 10 + index});
        }
        // Unpublished, so it must stay out of Ada's own feed as well as Ben's.
        draft =
            world.seedPost({.userId = world.adaId, .highlight = QStringLiteral("Draft"), .published = false});
        // Published but restricted, like the buddies post below: Ada finds both in her feed, and
        // Ben must find neither.
        privatePost = world.seedPost({.userId = world.adaId,
                                      .highlight = QStringLiteral("Private"),
                                      .ageMinutes = 5,
                                      .privacyLevel = QStringLiteral("private")});
        buddiesPost = world.seedPost({.userId = world.adaId,
                                      .highlight = QStringLiteral("Buddies"),
                                      .ageMinutes = 6,
                                      .privacyLevel = QStringLiteral("buddies")});
        // Both likes are Ada's. Ben likes nothing, which the empty only-liked page and the like
        // toggling rely on.
        world.seedLike(sunset, world.adaId);
        world.seedLike(robot, world.adaId);
    }

    // Cases name the reader as text because the repositories exist only once a test's world is
    // built. Any name other than "ada" or "ben" selects the signed-out repository.
    std::shared_ptr<SupabaseCommunityRepository> repositoryOf(const char* who) const {
        const QString name = QString::fromLatin1(who);
        return name == u"ada"   ? world.adaRepository
               : name == u"ben" ? world.benRepository
                                : world.signedOutRepository;
    }

public:
    // Public, as are the ids, because the attempt functions of the policy cases reach them from
    // outside the class.
    CommunityWorld world;
    QString sunset;
    QString symbols;
    QString robot;
    QString draft;
    QString privatePost;
    QString buddiesPost;
};

// Reads ----------------------------------------------------------------------------------------------

struct FeedCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    const char* who;
    CommunityFeedQuery query;
    /// The highlights of the page in order; empty with `count` set checks only the size.
    QStringList highlights;
    // A negative value means that the highlights are compared instead, which lets an empty list
    // stand for an expected empty page.
    int count = -1;
    /// Requests to community_posts the read makes.
    int postReads = 1;
    /// The query the posts request must carry, key by key.
    QList<QPair<QString, QString>> sent{};
};

class CommunityFeedPages : public CommunityRepositoryTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(CommunityFeedPages, ReadsThePageTheFiltersPick) {
    seedFeed();
    // Seeding comes first and the record is cleared after it, so the requests counted below belong
    // to the one read under test.
    world.backend.clearRequests();
    const TaskOutcome<QList<CommunityPost>> page =
        outcomeOf(repositoryOf(GetParam().who)->getCommunityFeedList(GetParam().query));
    ASSERT_TRUE(page.value) << page.errorText().toStdString();
    if (GetParam().count >= 0) {
        EXPECT_EQ(page.value->size(), GetParam().count);
    } else {
        EXPECT_EQ(highlightsOf(*page.value), GetParam().highlights);
    }
    const QList<RecordedRequest> reads = world.requestsTo(QStringLiteral("community_posts"));
    // Asserted, not merely expected, because the loop below takes the first request. A case that
    // expects no request must therefore leave its sent list empty.
    ASSERT_EQ(reads.size(), GetParam().postReads);
    for (const auto& [key, value] : GetParam().sent) {
        EXPECT_EQ(reads.first().query.value(key), value) << key.toStdString();
    }
    // Recognises a search without any real text. For " , ,  " the first trim and the removal of
    // commas leave a single blank, the second trim leaves nothing, and the request must then carry
    // no "or" filter.
    if (!reads.isEmpty() && GetParam().query.searchQuery.trimmed().remove(u',').trimmed().isEmpty()) {
        EXPECT_FALSE(reads.first().query.contains(QStringLiteral("or"))) << "no search filter";
    }
}

// Pages hold ten rows, so page three starts at offset 20 and gets the last 6 of Ben's 26 posts.
// Reads for liked posts make no posts request when nothing is liked or nobody is signed in, and
// the bookmarked read makes none either. Categories and hashtags match when one entry is shared:
// Food finds nothing, yet Sci-Fi still brings two posts. The hashtag with a comma must stay one
// value, and the search containing "or(" must remain plain text that matches no post.
INSTANTIATE_TEST_SUITE_P(
    Table, CommunityFeedPages,
    ::testing::Values(
        FeedCase{"page_one", "ben", {.page = 1}, {}, 10, 1, {{"offset", "0"}, {"limit", "10"}}},
        FeedCase{"page_three", "ben", {.page = 3}, {}, 6, 1, {{"offset", "20"}, {"limit", "10"}}},
        FeedCase{"commas_and_blanks_only", "ben", {.searchQuery = QStringLiteral(" , ,  ")}, {}, 10},
        FeedCase{"search_symbols_are_data",
                 "ada",
                 {.searchQuery = QStringLiteral(R"("q" 3.5% _x_ (tabby),)")},
                 {kSymbolsHighlight}},
        FeedCase{"search_finds_the_prompt_ignoring_case",
                 "ben",
                 {.searchQuery = QStringLiteral("A ROBOT")},
                 {QStringLiteral("Ben's robot")}},
        FeedCase{"search_cannot_widen_the_filter",
                 "ada",
                 {.searchQuery = QStringLiteral(R"(x") or(id.not.is.null)\)")},
                 {}},
        FeedCase{"only_liked",
                 "ada",
                 {.onlyLiked = true},
                 {QStringLiteral("Sunset over the sea"), QStringLiteral("Ben's robot")}},
        FeedCase{"only_liked_liking_nothing", "ben", {.onlyLiked = true}, {}, -1, 0},
        FeedCase{"only_liked_signed_out", "signedOut", {.onlyLiked = true}, {}, -1, 0},
        FeedCase{"only_bookmarked", "ada", {.onlyBookmarked = true}, {}, -1, 0},
        FeedCase{"categories_overlap",
                 "ben",
                 {.categories = {QStringLiteral("Sci-Fi"), QStringLiteral("Food")}},
                 {kSymbolsHighlight, QStringLiteral("Ben's robot")}},
        FeedCase{"hashtags_overlap",
                 "ben",
                 {.hashtags = {QStringLiteral("robots"), QStringLiteral("cats"), QStringLiteral("a,b")}},
                 {kSymbolsHighlight, QStringLiteral("Ben's robot")}},
        FeedCase{"author_and_mode",
                 "ada",
                 {.mode = QStringLiteral("imagine"), .userId = QString::fromLatin1(LocalBackend::kBenId)},
                 {QStringLiteral("Ben's robot")}},
        FeedCase{"owner_sees_only_published_posts_in_the_feed",
                 "ada",
                 {.userId = QString::fromLatin1(LocalBackend::kAdaId)},
                 {QStringLiteral("Sunset over the sea"), kSymbolsHighlight, QStringLiteral("Private"),
                  QStringLiteral("Buddies")}}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

TEST_F(CommunityRepositoryTest, APageCarriesCountsAuthorsAndTheLikedSetOnlySignedIn) {
    seedFeed();
    world.seedComment(sunset, world.benId, QStringLiteral("Lovely"));
    world.seedComment(sunset, world.adaId, QStringLiteral("Thanks"));
    world.backend.clearRequests();

    const QList<CommunityPost> page = awaitTask(world.adaRepository->getFeaturedPosts());
    // Ada can read 28 posts here, Ben's 26 plus her private and buddies posts, so the page is cut
    // at its limit of 20.
    ASSERT_EQ(page.size(), 20);
    const CommunityPost& first = page.first();
    EXPECT_EQ(first.id, sunset);
    // The author comes embedded with the row, with name and avatar. Ben has no avatar, which is
    // checked further down as an empty value.
    EXPECT_EQ(first.user,
              (CommunityUser{world.adaId, QStringLiteral("Ada Lovelace"), CommunityWorld::kAdaAvatarUrl}));
    EXPECT_EQ(first.likesCount, 1);
    EXPECT_EQ(first.commentsCount, 2);
    EXPECT_EQ(first.isLiked, true);
    EXPECT_EQ(first.topics, QStringList{QStringLiteral("Nature")});
    EXPECT_EQ(page.at(2).isLiked, true) << "Ben's robot";
    // Signed in, a post that is not liked says false and does not leave the flag empty.
    EXPECT_EQ(page.at(1).isLiked, false);
    EXPECT_EQ(page.at(1).likesCount, 0);
    EXPECT_EQ(page.at(2).user->avatarUrl, std::nullopt);
    // One request fetches the liked set for the whole page, not one for every post.
    EXPECT_EQ(world.requestsTo(QStringLiteral("community_likes")).size(), 1);

    world.backend.clearRequests();
    const QList<CommunityPost> empty = awaitTask(
        world.adaRepository->getCommunityFeedList({.searchQuery = QStringLiteral("nothing like this")}));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(world.requestsTo(QStringLiteral("community_likes")).isEmpty()) << "no liked set for no rows";

    // Ben reads Ada's posts here. Her like is in the count, but the flag describes the reader, so
    // it is false for him.
    const QList<CommunityPost> mixables = awaitTask(world.benRepository->getUserMixables(world.adaId));
    ASSERT_EQ(highlightsOf(mixables), QStringList{QStringLiteral("Sunset over the sea")});
    EXPECT_EQ(mixables.first().isLiked, false);
    EXPECT_EQ(mixables.first().likesCount, 1);
}

TEST_F(CommunityRepositoryTest, TheDetailReadCarriesCommentsWithTheirLikesAndCountsTheirRows) {
    seedFeed();
    // The last argument is the age in minutes. Two minutes before the world's noon gives the
    // 11:58:00 expected below.
    const QString lovely = world.seedComment(sunset, world.benId, QStringLiteral("Lovely"), 2);
    world.seedComment(sunset, world.adaId, QStringLiteral("Thanks"), 1);
    // Puts two likes on the one comment, Ada's and Ben's; `%1` is used in both rows. This makes
    // the like count differ from the one like on the post itself.
    world.backend.executeSql(
        QStringLiteral(
            "insert into public.community_comment_likes (comment_id, user_id) values ('%1', '%2'), "
            "('%1', '%3')")
            .arg(lovely, world.adaId, world.benId));

    const CommunityPost post = awaitTask(world.adaRepository->getCommunityPost(sunset));
    EXPECT_EQ(post.id, sunset);
    EXPECT_EQ(post.likesCount, 1);
    EXPECT_EQ(post.isLiked, true);
    EXPECT_EQ(post.commentsCount, 2);
    ASSERT_TRUE(post.comments);
    ASSERT_EQ(post.comments->size(), 2);
    // Looks the comment up by id, so the test does not depend on the order in which comments
    // arrive.
    const auto lovelyComment =
        std::find_if(post.comments->cbegin(), post.comments->cend(),
                     [&lovely](const CommunityComment& comment) { return comment.id == lovely; });
    // Must stop the test on failure, because the lines below dereference the iterator.
    ASSERT_NE(lovelyComment, post.comments->cend());
    EXPECT_EQ(lovelyComment->content, QStringLiteral("Lovely"));
    EXPECT_EQ(lovelyComment->user->displayName, QStringLiteral("Ben Carter"));
    EXPECT_EQ(lovelyComment->likesCount, 2);
    EXPECT_EQ(lovelyComment->isLiked, true);
    EXPECT_EQ(lovelyComment->replyOn, std::nullopt);
    // Compares the date down to the second and leaves the fraction and the offset open.
    EXPECT_TRUE(lovelyComment->date->startsWith(QStringLiteral("2026-03-01T11:58:00")));

    const CommunityPost forBen = awaitTask(world.benRepository->getCommunityPost(sunset));
    EXPECT_EQ(forBen.isLiked, false);
    // For Ben the flags follow his own likes: he liked "Lovely" but neither "Thanks" nor the post.
    for (const CommunityComment& comment : *forBen.comments) {
        EXPECT_EQ(comment.isLiked, comment.id == lovely);
    }
    // A well-formed id without a row. PGRST116 is PostgREST's code for a single-object read that
    // did not find exactly one row, and it has to reach the error text.
    const TaskOutcome<CommunityPost> unknown = outcomeOf(
        world.adaRepository->getCommunityPost(QStringLiteral("00000000-0000-4000-8000-000000000000")));
    EXPECT_FALSE(unknown.value);
    EXPECT_TRUE(unknown.errorText().contains(QStringLiteral("PGRST116")))
        << unknown.errorText().toStdString();
}

TEST(CommunityRowMapping, MissingProfilesAndCountsReadAsBareAuthorsAndZeros) {
    // Rows as a backend without the embedded relations would answer them.
    LocalHttpServer server;
    // The script answers with fixed rows whatever is asked, so all three come back below although
    // just the first belongs to u1.
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
              ScriptedReply::json(QJsonArray{
                  QJsonObject{{"id", "p1"},
                              {"user_id", "u1"},
                              {"user", QJsonValue::Null},
                              {"community_likes", QJsonArray{}}},
                  QJsonObject{{"id", "p2"}, {"user_id", QJsonValue::Null}},
                  QJsonObject{{"id", "p3"}, {"topics", QJsonArray{"Art", 3}}, {"hashtags", QJsonValue::Null}},
              }));
    BackendClient client({server.baseUrl(), QStringLiteral("anon")});
    SupabaseCommunityRepository repository(&client);

    const QList<CommunityPost> posts = awaitTask(repository.getUserMixables(QStringLiteral("u1")));
    ASSERT_EQ(posts.size(), 3);
    // With a null profile the author is still known by the row's user_id, without name or avatar.
    // The second row has no user_id either and so gets no author at all.
    EXPECT_EQ(posts.at(0).user, (CommunityUser{QStringLiteral("u1"), std::nullopt, std::nullopt}));
    // An empty relation and a missing one both count as zero: this row has an empty likes list and
    // no comments key.
    EXPECT_EQ(posts.at(0).likesCount, 0);
    EXPECT_EQ(posts.at(0).commentsCount, 0);
    EXPECT_EQ(posts.at(1).user, std::nullopt);
    // A number among the topics is kept as its text. Null hashtags stay empty as an optional and
    // do not turn into an empty list.
    EXPECT_EQ(posts.at(2).topics, (QStringList{QStringLiteral("Art"), QStringLiteral("3")}));
    EXPECT_EQ(posts.at(2).hashtags, std::nullopt);
}

TEST_F(CommunityRepositoryTest, CountsAskForTheTotalAloneWithHeadRequests) {
    seedFeed();
    // A like on a post that Ben cannot read, which makes the two liked counts below differ: 3 for
    // Ada, 2 for Ben.
    world.seedLike(privatePost, world.adaId);
    world.backend.clearRequests();
    // Ben counts the sunset and symbols posts. Ada also counts her private and buddies posts, but
    // not the draft.
    EXPECT_EQ(awaitTask(world.benRepository->getUserPostsCount(world.adaId)), 2);
    EXPECT_EQ(awaitTask(world.adaRepository->getUserPostsCount(world.adaId)), 4)
        << "her own private posts too";
    EXPECT_EQ(awaitTask(world.adaRepository->getUserRecipesCount(world.adaId)), 1);
    EXPECT_EQ(awaitTask(world.adaRepository->getLikedPostsCount(world.adaId)), 3);
    EXPECT_EQ(awaitTask(world.benRepository->getLikedPostsCount(world.adaId)), 2)
        << "Ben sees Ada's likes only on posts he can read";
    EXPECT_EQ(awaitTask(world.adaRepository->getTaggedPostsCount()), 0);
    const QList<RecordedRequest> requests = world.backend.requests();
    // Six counts were asked for, but the tagged one returns 0 without a request.
    ASSERT_EQ(requests.size(), 5) << "the tagged count asks nothing";
    // HEAD brings back no rows; with count=exact in the Prefer header, the total arrives in the
    // response headers.
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.method, QStringLiteral("HEAD"));
        EXPECT_TRUE(request.headers.value(QStringLiteral("prefer")).contains(QStringLiteral("count=exact")));
    }
}

TEST_F(CommunityRepositoryTest, TrendingHashtagsKeepTheFirstPlaceOfEachAndSkipEmptyOnes) {
    world.seedPost({.userId = world.adaId,
                    .highlight = QStringLiteral("1"),
                    .ageMinutes = 1,
                    .hashtags = {QStringLiteral("a"), QStringLiteral("b")}});
    // b appears in both posts and keeps the place it got from the newer one. The empty entry is
    // dropped, so the result is a, b, c.
    world.seedPost({.userId = world.benId,
                    .highlight = QStringLiteral("2"),
                    .ageMinutes = 2,
                    .hashtags = {QStringLiteral("b"), QString(), QStringLiteral("c")}});
    world.seedPost({.userId = world.benId, .highlight = QStringLiteral("3"), .ageMinutes = 3});
    // Sets the column to null directly, so the read also has to pass over a post that has no
    // hashtag list.
    world.backend.executeSql(
        QStringLiteral("update public.community_posts set hashtags = null where highlight = '3'"));
    EXPECT_EQ(awaitTask(world.adaRepository->getTrendingHashtags()),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // A failing backend gives an empty list here and no exception.
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                           BackendFault{500});
    EXPECT_TRUE(awaitTask(world.adaRepository->getTrendingHashtags()).isEmpty());
}

// Writes ---------------------------------------------------------------------------------------------

TEST_F(CommunityRepositoryTest, CreatingChecksIngredientsBeforeTheSignInAndSendsNothingRefused) {
    world.backend.clearRequests();
    // All three drafts go through the signed-out repository. The two recipes, one without an
    // ingredient list and one with an empty list, still get the ingredient message, so that check
    // runs first. The plain post needs no ingredients and reaches the sign-in check.
    const QList<std::pair<CommunityPostDraft, QString>> refusals{
        {{.highlight = QStringLiteral("Recipe"), .mode = ChatMode::mix},
         QStringLiteral("Ingredients are required for recipe posts")},
        {{.highlight = QStringLiteral("Recipe"), .mode = ChatMode::mix, .ingredients = QList<Ingredient>()},
         QStringLiteral("Ingredients are required for recipe posts")},
        {{.highlight = QStringLiteral("Plain"), .mode = ChatMode::ask},
         QStringLiteral("User not authenticated")},
    };
    for (const auto& [draftPost, message] : refusals) {
        SCOPED_TRACE(message.toStdString());
        const TaskOutcome<CommunityPost> created =
            outcomeOf(world.signedOutRepository->createCommunityPost(draftPost));
        EXPECT_EQ(created.errorText(), QStringLiteral("Exception: ") + message);
    }
    // The refusals happen before anything is sent, so the backend has seen no request.
    EXPECT_TRUE(world.backend.requests().isEmpty());
}

TEST_F(CommunityRepositoryTest, CreatingStoresTheFirstImageAndTheTimeInUtc) {
    FakeClock clock(Timestamp::fromMicrosecondsSinceEpoch(1'772'366'400'000'000));  // 2026-03-01T12:00:00Z
    // A repository of its own on Ada's client, with a fixed clock, so that created_at can be
    // compared exactly.
    SupabaseCommunityRepository repository(&world.ada, clock);
    const Ingredient colour{.id = QStringLiteral("1"),
                            .label = QStringLiteral("color"),
                            .type = IngredientType::color,
                            .value = QColor::fromRgba(0xFFFF0000)};
    // Three images go in and the post keeps the first. Mode, privacy, publication, ingredients,
    // topics and hashtags are all given, to follow them into the answer or the stored row.
    const CommunityPost created =
        awaitTask(repository.createCommunityPost({.images = {QStringLiteral("https://pictures.test/1.png"),
                                                             QStringLiteral("https://pictures.test/2.png"),
                                                             QStringLiteral("https://pictures.test/3.png")},
                                                  .highlight = QStringLiteral("My recipe"),
                                                  .mode = ChatMode::mix,
                                                  .modelName = QStringLiteral("Gemini"),
                                                  .privacyLevel = QStringLiteral("private"),
                                                  .userPrompt = QStringLiteral(u"a \uFFFC cat"),
                                                  .modelId = QStringLiteral("google/gemini-2.5-flash-image"),
                                                  .published = false,
                                                  .ingredients = QList<Ingredient>{colour},
                                                  .topics = QStringList{QStringLiteral("Sci-Fi")},
                                                  .hashtags = QStringList{QStringLiteral("cats")}}));
    ASSERT_TRUE(created.id);
    EXPECT_EQ(created.image, QStringLiteral("https://pictures.test/1.png"));
    EXPECT_EQ(created.user->displayName, QStringLiteral("Ada Lovelace"));
    // A new post comes back with zero counts and a false flag, not with empty values.
    EXPECT_EQ(created.likesCount, 0);
    EXPECT_EQ(created.commentsCount, 0);
    EXPECT_EQ(created.isLiked, false);
    // The colour is sent as a number and must come back as a QColor.
    EXPECT_EQ(created.ingredients->first().value.value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(created.mode, ChatMode::mix);
    EXPECT_EQ(created.published, false);

    const QList<RecordedRequest> inserts = world.requestsTo(QStringLiteral("community_posts"));
    // One request reaches the table in all, so the returned post, author included, comes from the
    // insert's own answer and not from a second read.
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts.first().bodyJson().value(u"created_at").toString(),
              QStringLiteral("2026-03-01T12:00:00.000Z"));
    // The database compares the times itself, so the check does not depend on how it prints a
    // timestamp.
    const QJsonObject stored =
        world.backend
            .selectRows(QStringLiteral("select created_at = '2026-03-01T12:00:00Z' as on_time, "
                                       "ingredients, topics, \"privacyLevel\" from "
                                       "public.community_posts where id = $1::uuid"),
                        {*created.id})
            .first()
            .toObject();
    EXPECT_TRUE(stored.value(u"on_time").toBool());
    // Opaque red as an unsigned number is 4294901760, beyond a 32-bit int. It needs toInteger,
    // since toInt would fall back to its default.
    EXPECT_EQ(stored.value(u"ingredients").toArray().first().toObject().value(u"value").toInteger(),
              0xFFFF0000);
    EXPECT_EQ(stored.value(u"topics").toArray(), QJsonArray{"Sci-Fi"});
    EXPECT_EQ(stored.value(u"privacyLevel").toString(), QStringLiteral("private"));
}

TEST_F(CommunityRepositoryTest, TheRecipeFlowCreatesPrivatelyThenPublishesToEveryoneOrDeletes) {
    // Creates an unpublished private recipe as Ada. The single ingredient is required because the
    // mode is mix.
    const auto createRecipe = [this](const QString& highlight) {
        return awaitTask(world.adaRepository->createCommunityPost(
            {.highlight = highlight,
             .mode = ChatMode::mix,
             .privacyLevel = QStringLiteral("private"),
             .published = false,
             .ingredients = QList<Ingredient>{{.id = QStringLiteral("1"),
                                               .label = QStringLiteral("text"),
                                               .value = QStringLiteral("fox")}}}));
    };
    const CommunityPost kept = createRecipe(QStringLiteral("Kept"));
    EXPECT_FALSE(outcomeOf(world.benRepository->getCommunityPost(*kept.id)).value) << "not shared yet";
    // Publishing changes two things at once: the published flag and the privacy level, which goes
    // from private to world. Ben, refused just before, can read the post afterwards.
    const CommunityPost published = awaitTask(world.adaRepository->publishPost(*kept.id));
    EXPECT_EQ(published.published, true);
    EXPECT_EQ(published.privacyLevel, QStringLiteral("world"));
    // The answer to publishing carries no counts, unlike the one to creating, so the value is
    // empty and not zero.
    EXPECT_EQ(published.likesCount, std::nullopt);
    EXPECT_EQ(awaitTask(world.benRepository->getCommunityPost(*kept.id)).highlight, QStringLiteral("Kept"));

    const CommunityPost dropped = createRecipe(QStringLiteral("Dropped"));
    awaitTask(world.adaRepository->deletePost(*dropped.id));
    // Counts in the table itself, which shows that the row is gone and not just hidden from a
    // reader.
    EXPECT_EQ(
        world.countRows(QStringLiteral("select count(*) from public.community_posts where id = $1::uuid"),
                        {*dropped.id}),
        0);
    // Signed out, neither deleting nor publishing goes through, even for a post that exists and is
    // public by now.
    EXPECT_EQ(failureOf(world.signedOutRepository->deletePost(*kept.id)) != nullptr, true);
    EXPECT_FALSE(outcomeOf(world.signedOutRepository->publishPost(*kept.id)).value);
}

TEST_F(CommunityRepositoryTest, ALikeToggledTwiceLeavesNoRow) {
    seedFeed();
    // The post starts with Ada's like, so Ben's first toggle raises the count to 2 and his second
    // brings it back to 1.
    const CommunityPost liked = awaitTask(world.benRepository->toggleReaction(sunset));
    EXPECT_EQ(liked.isLiked, true);
    EXPECT_EQ(liked.likesCount, 2);
    const CommunityPost unliked = awaitTask(world.benRepository->toggleReaction(sunset));
    EXPECT_EQ(unliked.isLiked, false);
    EXPECT_EQ(unliked.likesCount, 1);
    // Unliking must delete the row; Ben had no likes before, so none may remain.
    EXPECT_EQ(world.countRows(
                  QStringLiteral("select count(*) from public.community_likes where user_id = $1::uuid"),
                  {world.benId}),
              0);
    // The id need not name a comment: without a sign-in the call ends with this message.
    EXPECT_EQ(exceptionText(failureOf(world.signedOutRepository->toggleCommentLike(QStringLiteral("c")))),
              QStringLiteral("Exception: User not authenticated"));
}

TEST_F(CommunityRepositoryTest, CommentsAreLeftLikedAndDeletedByTheirAuthor) {
    seedFeed();
    const CommunityComment comment =
        awaitTask(world.benRepository->leaveComment(QStringLiteral("Nice one"), sunset));
    ASSERT_TRUE(comment.id);
    EXPECT_EQ(comment.content, QStringLiteral("Nice one"));
    EXPECT_EQ(comment.user->displayName, QStringLiteral("Ben Carter"));
    // The date text carries a UTC offset.
    EXPECT_TRUE(comment.date->endsWith(QStringLiteral("+00:00")));
    awaitTask(world.adaRepository->toggleCommentLike(*comment.id));
    EXPECT_EQ(awaitTask(world.adaRepository->getCommunityPost(sunset)).comments->first().likesCount, 1);

    // Ada wrote the post but not the comment, and owning the post does not let her delete it. She
    // is told that the comment was not found. Her attempt comes before Ben's, while the comment
    // still exists.
    const std::exception_ptr refused = failureOf(world.adaRepository->deleteComment(*comment.id));
    EXPECT_EQ(exceptionText(refused), QStringLiteral("Exception: Comment not found"));
    // The comment still has Ada's like at this point, which must not stop its author from deleting
    // it.
    awaitTask(world.benRepository->deleteComment(*comment.id));
    EXPECT_EQ(awaitTask(world.adaRepository->getCommunityPost(sunset)).commentsCount, 0);
}

// Row-level security: Ben against Ada's rows --------------------------------------------------------

class CommunityPolicies;

// One attempt by Ben and the state that must survive it. The attempt takes the fixture by
// reference, for which the forward declaration above is enough.
struct PolicyCase {
    const char* name;
    /// Ben's attempt; true when the backend or the repository refused it.
    std::function<bool(CommunityPolicies&)> attempt;
    /// What must still hold afterwards, as the superuser counts it (1 = untouched).
    const char* check;
};

class CommunityPolicies : public CommunityRepositoryTest, public ::testing::WithParamInterface<PolicyCase> {
protected:
    // Runs before every case, so each attempt meets the same rows: the whole feed, one comment by
    // Ada on her sunset post, and one report by her on Ben's robot.
    void SetUp() override {
        seedFeed();
        adasComment = world.seedComment(sunset, world.adaId, QStringLiteral("Mine"));
        world.backend.executeSql(
            QStringLiteral("insert into public.community_reports (post_id, user_id, reason) "
                           "values ('%1', '%2', 'Spam')")
                .arg(robot, world.adaId));
    }

public:
    // Row-level security can hide rows from an update or delete instead of raising an error, so a
    // successful answer with no rows also counts as held back. This works only if the query asks
    // for the changed rows with select(); without that, a write that took effect could come back
    // empty too.
    static bool refusedOrUnchanged(BackendQuery query) {
        const BackendResult<QJsonArray> answer = awaitTask(query.execute());
        return !answer.isOk() || answer.value().isEmpty();
    }
    // For tasks without a result, failure can show only as an exception.
    static bool fails(QCoro::Task<> task) { return failureOf(std::move(task)) != nullptr; }
    // For tasks with a result, a missing value means that the call failed.
    template <typename T>
    static bool fails(QCoro::Task<T> task) {
        return !outcomeOf(std::move(task)).value.has_value();
    }

    QString adasComment;
};

// Both halves are needed: the attempt must report a refusal, and the count afterwards must show
// that the rows were left alone.
TEST_P(CommunityPolicies, BenCannotReachWhatIsAdas) {
    EXPECT_TRUE(GetParam().attempt(*this));
    // The table of cases is built before any row exists, so its checks hold placeholders that are
    // filled with the seeded ids here.
    const QString check = QString::fromLatin1(GetParam().check)
                              .replace(QStringLiteral("$sunset"), sunset)
                              .replace(QStringLiteral("$comment"), adasComment);
    EXPECT_EQ(world.countRows(check), 1) << check.toStdString();
}

// Each check must count exactly 1. This fits the seeds, which hold one like on the sunset post and
// one report in all. The forged post is the reverse case, where no row may exist, so its query
// adds 1 to a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CommunityPolicies,
    ::testing::Values(
        PolicyCase{"changes_the_post",
                   [](CommunityPolicies& test) {
                       // Bypasses the repository and sends the update from Ben's client, so the
                       // refusal has to come from the backend.
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_posts"));
                       query.update(QJsonObject{{"highlight", "Ben's now"}})
                           .eq(QStringLiteral("id"), test.sunset)
                           .select();
                       return CommunityPolicies::refusedOrUnchanged(std::move(query));
                   },
                   "select count(*) from community_posts where id = '$sunset' and highlight = 'Sunset over "
                   "the sea'"},
        PolicyCase{"deletes_the_post",
                   [](CommunityPolicies& test) {
                       return CommunityPolicies::fails(test.world.benRepository->deletePost(test.sunset));
                   },
                   "select count(*) from community_posts where id = '$sunset'"},
        PolicyCase{"publishes_the_draft",
                   [](CommunityPolicies& test) {
                       // The draft is Ada's and invisible to Ben; publishing it must fail and
                       // leave it unpublished.
                       return CommunityPolicies::fails(test.world.benRepository->publishPost(test.draft));
                   },
                   "select count(*) from community_posts where highlight = 'Draft' and not published"},
        PolicyCase{"changes_the_comment",
                   [](CommunityPolicies& test) {
                       // Filters by author, so the update aims at every comment of Ada's and not
                       // just at one known id.
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_comments"));
                       query.update(QJsonObject{{"content", "edited"}})
                           .eq(QStringLiteral("user_id"), test.world.adaId)
                           .select();
                       return CommunityPolicies::refusedOrUnchanged(std::move(query));
                   },
                   "select count(*) from community_comments where id = '$comment' and content = 'Mine'"},
        PolicyCase{"deletes_the_comment",
                   [](CommunityPolicies& test) {
                       return CommunityPolicies::fails(
                           test.world.benRepository->deleteComment(test.adasComment));
                   },
                   "select count(*) from community_comments where id = '$comment'"},
        PolicyCase{"deletes_the_like",
                   [](CommunityPolicies& test) {
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_likes"));
                       // Aims at all likes on the post whoever gave them. The one there is Ada's,
                       // so Ben's delete must match nothing.
                       query.remove().eq(QStringLiteral("post_id"), test.sunset).select();
                       return CommunityPolicies::refusedOrUnchanged(std::move(query));
                   },
                   "select count(*) from community_likes where post_id = '$sunset'"},
        PolicyCase{"reads_the_reports",
                   [](CommunityPolicies& test) {
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_reports"));
                       query.select();
                       const bool benRefused = !awaitTask(query.execute()).isOk();
                       // Ada wrote the report, yet reading the table is refused to her as well. In
                       // both reads the answer has to be an error; an empty list would not pass.
                       BackendQuery own = test.world.ada.from(QStringLiteral("community_reports"));
                       own.select();
                       return benRefused && !awaitTask(own.execute()).isOk();
                   },
                   "select count(*) from community_reports"},
        PolicyCase{"deletes_the_report",
                   [](CommunityPolicies& test) {
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_reports"));
                       // Needs no select(), because this delete must be answered with an error and
                       // not with an empty success.
                       query.remove().eq(QStringLiteral("reason"), QStringLiteral("Spam"));
                       return !awaitTask(query.execute()).isOk();
                   },
                   "select count(*) from community_reports"},
        PolicyCase{"writes_a_post_as_ada",
                   [](CommunityPolicies& test) {
                       BackendQuery query = test.world.ben.from(QStringLiteral("community_posts"));
                       // Ben's client sends Ada's id as the author. The insert itself must be
                       // rejected.
                       query.insert(QJsonObject{{"user_id", test.world.adaId}, {"highlight", "Forged"}});
                       return !awaitTask(query.execute()).isOk();
                   },
                   "select count(*) + 1 as count from community_posts where highlight = 'Forged'"}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(CommunityRepositoryTest, BenReadsNeitherAdasPrivateBuddiesNorDraftPostsNorTouchesThem) {
    seedFeed();
    const QList<CommunityPost> feed =
        awaitTask(world.benRepository->getCommunityFeedList({.userId = world.adaId}));
    // Filtering by Ada as author leaves Ben two of her five posts: the private, buddies and draft
    // ones are missing without any error.
    EXPECT_EQ(highlightsOf(feed), (QStringList{QStringLiteral("Sunset over the sea"), kSymbolsHighlight}));
    const QString unknown = QStringLiteral("00000000-0000-4000-8000-000000000000");
    for (const QString& hidden : {privatePost, buddiesPost, draft}) {
        SCOPED_TRACE(hidden.toStdString());
        EXPECT_FALSE(outcomeOf(world.benRepository->getCommunityPost(hidden)).value);
        // The like on a hidden post and the one on an id without a row must fail with the same
        // status and code, so the answer does not tell Ben whether a post exists.
        const std::optional<BackendError> like =
            backendErrorOf(outcomeOf(world.benRepository->toggleReaction(hidden)).error);
        const std::optional<BackendError> likeUnknown =
            backendErrorOf(outcomeOf(world.benRepository->toggleReaction(unknown)).error);
        // Both failures must be backend errors. The test stops here otherwise, since the optionals
        // are dereferenced next.
        ASSERT_TRUE(like && likeUnknown);
        EXPECT_EQ(like->httpStatus, likeUnknown->httpStatus)
            << "a hidden post is refused like an unknown one";
        EXPECT_EQ(like->code, likeUnknown->code);
        EXPECT_FALSE(outcomeOf(world.benRepository->leaveComment(QStringLiteral("Hi"), hidden)).value);
        EXPECT_TRUE(failureOf(world.benRepository->reportCommunityPost(QStringLiteral("Spam"), hidden)));
    }
    // Ben has no likes in the seeds, so any row would come from one of the refused attempts.
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_likes where user_id = $1::uuid"),
                              {world.benId}),
              0);
    // Ada can still read the post, so Ben's refusals depend on who is asking and not on a missing
    // row.
    awaitTask(world.adaRepository->getCommunityPost(privatePost));
}

TEST_F(CommunityRepositoryTest, BlocksAndHidesChangeOnlyTheirOwnersFeeds) {
    seedFeed();
    // Blocking and hiding are each done twice, and the repetition must pass without an error.
    awaitTask(world.benRepository->blockUser(world.adaId));
    awaitTask(world.benRepository->blockUser(world.adaId));
    awaitTask(world.adaRepository->hidePost(robot));
    awaitTask(world.adaRepository->hidePost(robot));

    // The block removes Ada's posts from Ben's feed and leaves his own in place.
    const QStringList benSees = highlightsOf(awaitTask(world.benRepository->getFeaturedPosts()));
    EXPECT_FALSE(benSees.contains(QStringLiteral("Sunset over the sea")));
    EXPECT_FALSE(benSees.contains(kSymbolsHighlight));
    EXPECT_TRUE(benSees.contains(QStringLiteral("Ben's robot")));
    // Ada hid a single post, so that one is gone from her feed, while Ben's block takes nothing of
    // her own from it.
    const QStringList adaSees = highlightsOf(awaitTask(world.adaRepository->getFeaturedPosts()));
    EXPECT_TRUE(adaSees.contains(QStringLiteral("Sunset over the sea")));
    EXPECT_FALSE(adaSees.contains(QStringLiteral("Ben's robot")));
    // A block reaches beyond the feed: the detail read of her public post now fails for Ben too.
    EXPECT_FALSE(outcomeOf(world.benRepository->getCommunityPost(sunset)).value);

    EXPECT_TRUE(failureOf(world.adaRepository->hidePost(privatePost)) == nullptr) << "her own post";
    // Ben cannot read this post, so he cannot hide it either, although the same call has just
    // worked for Ada.
    EXPECT_TRUE(failureOf(world.benRepository->hidePost(privatePost)) != nullptr);
    EXPECT_EQ(exceptionText(failureOf(world.signedOutRepository->blockUser(world.adaId))),
              QStringLiteral("Exception: User not authenticated"));
}

TEST_F(CommunityRepositoryTest, NobodyBlocksThemselves) {
    seedFeed();
    // Must be connected before the attempt, since a spy records only the signals sent after its
    // creation.
    QSignalSpy blocked(&world.adaRepository->changes(), &CommunityChanges::authorBlocked);
    EXPECT_NE(failureOf(world.adaRepository->blockUser(world.adaId)), nullptr);
    // The attempt must leave no row behind, besides failing for the caller.
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_blocks")), 0);
    EXPECT_TRUE(blocked.isEmpty()) << "a refused block changes no list";
    EXPECT_TRUE(highlightsOf(awaitTask(world.adaRepository->getFeaturedPosts()))
                    .contains(QStringLiteral("Sunset over the sea")))
        << "her own posts stay in her feed";
}

}  // namespace
