// The feed holder over the real community repository and the local backend.

#include "features/community/logic/feed_cubit.h"

#include "app/data/community_world.h"
#include "core/helpers/console_print.h"
#include "support/await_task.h"
#include "support/local_http_server.h"
#include "support/task_outcome.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;

// A post without a highlight still takes its place as an empty string, so the result keeps the
// order and length of the list and a comparison catches a missing or extra post as well as a wrong
// one.
QStringList highlightsOf(const QList<CommunityPost>& posts) {
    QStringList highlights;
    for (const CommunityPost& post : posts) {
        highlights.append(post.highlight.value_or(QString()));
    }
    return highlights;
}

// The pointer leads into the list of the state passed in and is good no longer than that state, so
// callers read through it or copy the post within the same expression. An id that is not in the
// list gives null.
const CommunityPost* findPost(const FeedState& state, const QString& id) {
    for (const CommunityPost& post : state.posts) {
        if (post.id == id) {
            return &post;
        }
    }
    return nullptr;
}

class FeedCubitTest : public ::testing::Test {
protected:
    // `count` posts, alternately Ada's and Ben's, newest first as "Post 0", "Post 1", ….
    QStringList seedPosts(int count) {
        // The ids come back in seeding order, so `ids.at(n)` belongs to "Post n": even numbers are
        // Ada's, odd ones Ben's. The age grows by a minute per post, which fixes the newest-first
        // order. Every third post from 0 on is "Sci-Fi", so twelve posts hold four of them: 0, 3,
        // 6 and 9.
        QStringList ids;
        for (int index = 0; index < count; ++index) {
            ids.append(world.seedPost(
                {.userId = index % 2 == 0 ? world.adaId : world.benId,
                 .highlight = QStringLiteral("Post %1").arg(index),
                 .ageMinutes = index,
                 .topics = {index % 3 == 0 ? QStringLiteral("Sci-Fi") : QStringLiteral("Food")}}));
        }
        return ids;
    }

    // For calls that hand back no task to await, such as `search` and `setFilters`. The condition
    // is tested before any waiting, so a status already reached returns at once: the calls must
    // have left `success` by the time they return, or a test would read the list from before.
    // False after five seconds.
    bool waitForStatus(FeedCubit& cubit, FeedStatus status) {
        return QTest::qWaitFor([&] { return cubit.state().status == status; }, 5000);
    }

    // GoogleTest builds a new fixture for each test, so no posts, likes or faults carry over. The
    // holders are locals of the test bodies and are gone before the world is.
    CommunityWorld world;
};

TEST_F(FeedCubitTest, AFullPageLeavesTheFeedOpenAndAShortOneEndsIt) {
    // Thirteen posts make one full page of 10 and a short one of 3. A full page cannot tell
    // whether more follow, so the feed stays open until the short page arrives.
    seedPosts(13);
    FeedCubit cubit(world.adaRepository);
    awaitTask(cubit.loadPosts());
    EXPECT_EQ(cubit.state().status, FeedStatus::success);
    EXPECT_EQ(cubit.state().posts.size(), 10);
    EXPECT_FALSE(cubit.state().hasReachedMax);
    // `page` is the page to ask for next, not the one last loaded.
    EXPECT_EQ(cubit.state().page, 2);

    // Drops the first load's request, so that `first()` below is the second load's. Its offset is
    // 10 because page 2 starts after one page of ten.
    world.backend.clearRequests();
    awaitTask(cubit.loadPosts());
    EXPECT_EQ(
        world.requestsTo(QStringLiteral("community_posts")).first().query.value(QStringLiteral("offset")),
        QStringLiteral("10"));
    EXPECT_TRUE(cubit.state().hasReachedMax);
    EXPECT_EQ(cubit.state().posts.size(), 13);
    EXPECT_EQ(cubit.state().page, 3);
}

TEST_F(FeedCubitTest, AFailedNextPageKeepsThePostsAndAsksForTheSamePageAgain) {
    seedPosts(12);
    FeedCubit cubit(world.adaRepository);
    awaitTask(cubit.loadPosts());
    // The fault is used up by a single request, so the third load reaches the working backend.
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                           {.status = 500, .times = 1});
    awaitTask(cubit.loadPosts());
    EXPECT_EQ(cubit.state().status, FeedStatus::failure);
    EXPECT_EQ(cubit.state().errorMessage, std::nullopt) << "the backend's words are for the log";
    EXPECT_EQ(cubit.state().posts.size(), 10);
    // The page must not move on a failure: had it gone to 3, the retry would skip posts 10 and 11
    // and the list would never come to 12.
    EXPECT_EQ(cubit.state().page, 2);

    awaitTask(cubit.loadPosts());
    EXPECT_EQ(cubit.state().status, FeedStatus::success);
    EXPECT_EQ(cubit.state().posts.size(), 12);
}

TEST_F(FeedCubitTest, ALoadOvertakenByAFilterChangeLandsNeitherItsListNorItsPage) {
    seedPosts(12);
    FeedCubit cubit(world.adaRepository);
    // The delay meets the first matching request, which is the unfiltered load's. The filtered
    // load goes out second, undelayed, and so is answered first.
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                           {.delay = 400ms, .times = 1});
    // A QCoro task starts running when it is called, so the slow request is under way before the
    // filter changes. Keeping the task lets the test wait for its end later.
    QCoro::Task<> outdated = cubit.loadPosts();
    cubit.updateFilters({QStringLiteral("Sci-Fi")}, {});
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success));
    // The checks must come after the late answer has had its chance to land. Had it been taken,
    // the list would show unfiltered posts, or the page would have counted two loads and stand at
    // 3.
    awaitTask(std::move(outdated));

    EXPECT_EQ(highlightsOf(cubit.state().posts),
              (QStringList{QStringLiteral("Post 0"), QStringLiteral("Post 3"), QStringLiteral("Post 6"),
                           QStringLiteral("Post 9")}));
    EXPECT_EQ(cubit.state().page, 2);
    EXPECT_EQ(cubit.state().selectedCategories, QStringList{QStringLiteral("Sci-Fi")});
}

TEST_F(FeedCubitTest, SearchReloadsOnlyForANewTextAndSetFiltersKeepsWhatItIsNotGiven) {
    seedPosts(4);
    FeedCubit cubit(world.adaRepository);
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    cubit.search(QString());
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success)) << "the first empty search loads once";
    EXPECT_EQ(cubit.state().posts.size(), 4);

    // Both records are emptied so that the repeated empty search is judged alone: the same text
    // again must neither publish a state nor send a request.
    changes.clear();
    world.backend.clearRequests();
    cubit.search(QString());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_TRUE(world.backend.requests().isEmpty());

    // The lower-case text finds "Post 3", so the search ignores case.
    cubit.search(QStringLiteral("post 3"));
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success));
    EXPECT_EQ(highlightsOf(cubit.state().posts), QStringList{QStringLiteral("Post 3")});

    // Going back to the empty text is a change from "post 3" and so reloads. Without it the text
    // would still narrow the list and "Post 1" would be missing from Ben's posts below.
    cubit.search(QString());
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success));
    cubit.setFilters(world.benId);
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success));
    EXPECT_EQ(highlightsOf(cubit.state().posts),
              (QStringList{QStringLiteral("Post 1"), QStringLiteral("Post 3")}));
    // `nullopt` means "not given", not "clear it": the user chosen in the call before stays in
    // force, and the liked filter is added to it.
    cubit.setFilters(std::nullopt, std::nullopt, true);
    ASSERT_TRUE(waitForStatus(cubit, FeedStatus::success));
    EXPECT_EQ(cubit.state().userId, world.benId) << "kept";
    EXPECT_TRUE(cubit.state().onlyLiked);
    EXPECT_TRUE(cubit.state().posts.isEmpty()) << "Ada likes none of Ben's posts";
}

TEST_F(FeedCubitTest, ALikeShowsAtOnceAndTakesTheStoredPostOrRollsBackOnAFault) {
    const QStringList ids = seedPosts(2);
    FeedCubit cubit(world.adaRepository);
    awaitTask(cubit.loadPosts());

    // The task runs up to its first wait before it returns, so the changed post can be read here
    // although the request is still open.
    QCoro::Task<> liking = cubit.toggleReaction(ids.at(1));
    EXPECT_EQ(findPost(cubit.state(), ids.at(1))->isLiked, true) << "before the backend answers";
    EXPECT_EQ(findPost(cubit.state(), ids.at(1))->likesCount, 1);
    awaitTask(std::move(liking));
    EXPECT_EQ(findPost(cubit.state(), ids.at(1))->isLiked, true);
    EXPECT_EQ(findPost(cubit.state(), ids.at(1))->commentsCount, 0) << "the stored post, read again";

    // A copy of the whole post, since the rollback has to restore every field that is compared,
    // not just the like and its count.
    const CommunityPost before = *findPost(cubit.state(), ids.at(0));
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_likes"),
                           {.status = 500});
    awaitTask(cubit.toggleReaction(ids.at(0)));
    EXPECT_EQ(*findPost(cubit.state(), ids.at(0)), before);
    // The one row is the like of the first step; the refused one left nothing behind.
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_likes")), 1);

    world.backend.clearRequests();
    // An id outside the loaded list has no post to change, so the call ends without asking the
    // backend.
    awaitTask(cubit.toggleReaction(QStringLiteral("not-in-the-list")));
    EXPECT_TRUE(world.backend.requests().isEmpty());
}

TEST_F(FeedCubitTest, APostHiddenWhileItsLikeRunsStaysAway) {
    const QStringList ids = seedPosts(2);
    FeedCubit cubit(world.adaRepository);
    awaitTask(cubit.loadPosts());
    // Holds back the like alone; the hide goes through first. The like's answer then arrives for a
    // post that has left the list, and must not put it back.
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_likes"),
                           {.delay = 300ms, .times = 1});
    QCoro::Task<> liking = cubit.toggleReaction(ids.at(1));
    awaitTask(cubit.hidePost(ids.at(1)));
    awaitTask(std::move(liking));
    EXPECT_EQ(findPost(cubit.state(), ids.at(1)), nullptr);
    EXPECT_EQ(cubit.state().posts.size(), 1);
}

// Optimistic counts, on a page served as the backend would serve these counts: the like request then
// fails, so each post also comes back exactly as it was.
struct LikeCountCase {
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char* name;
    // Whether the user likes the post before the toggle, which also decides the direction: a liked
    // post is unliked.
    bool liked;
    qint64 count;
    // The count expected between the toggle and the backend's answer.
    qint64 shown;
};

class FeedLikeCounts : public ::testing::TestWithParam<LikeCountCase> {};

TEST_P(FeedLikeCounts, FlipsTheCountAndClampsOnlyTheDecrement) {
    LocalHttpServer server;
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
              ScriptedReply::json(QJsonArray{
                  QJsonObject{{"id", "p1"},
                              {"user_id", "u1"},
                              {"community_likes", QJsonArray{QJsonObject{{"count", GetParam().count}}}}}}));
    // The user's own likes are served apart from the counts: a row naming the post makes it liked,
    // an empty array leaves it not liked.
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_likes"),
              ScriptedReply::json(GetParam().liked ? QJsonArray{QJsonObject{{"post_id", "p1"}, {"id", "l1"}}}
                                                   : QJsonArray{}));
    BackendClient client({server.baseUrl(), QStringLiteral("anon")});
    BackendSession session;
    session.accessToken = QStringLiteral("token");
    session.user.id = QStringLiteral("u2");
    // Far enough ahead that the session does not count as expired; half the maximum leaves room
    // for sums on it without overflow.
    session.expiresAt = std::numeric_limits<qint64>::max() / 2;
    client.setSession(session);
    // The repository is given a bare pointer to `client`, which therefore has to be declared
    // before the holder and so outlive it.
    FeedCubit cubit(std::make_shared<SupabaseCommunityRepository>(&client));
    awaitTask(cubit.loadPosts());
    // Stops the test here, as `first()` on an empty list below would be undefined.
    ASSERT_EQ(cubit.state().posts.size(), 1) << cubit.state().errorMessage.value_or(QString()).toStdString();
    const CommunityPost before = cubit.state().posts.first();

    QCoro::Task<> liking = cubit.toggleReaction(QStringLiteral("p1"));
    EXPECT_EQ(cubit.state().posts.first().isLiked, !GetParam().liked);
    EXPECT_EQ(cubit.state().posts.first().likesCount, GetParam().shown);
    awaitTask(std::move(liking));
    // The post must return from its saved copy, not by reversing the sum: 2,000,000 is shown as
    // 999,999 after the unlike, and adding one to that would give 1,000,000.
    EXPECT_EQ(cubit.state().posts.first(), before);
}

// An unlike goes down by one and is then held between 0 and 999,999: 0 stays 0, 5 becomes 4, and
// 2,000,000 becomes 999,999. A like has no upper limit, so 999,999 becomes 1,000,000.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedLikeCounts,
    ::testing::Values(LikeCountCase{"unlike_at_zero_stays_zero", true, 0, 0},
                      LikeCountCase{"unlike_counts_down", true, 5, 4},
                      LikeCountCase{"unlike_above_the_cap_is_clamped", true, 2'000'000, 999'999},
                      LikeCountCase{"like_past_the_cap_is_not_clamped", false, 999'999, 1'000'000}),
    [](const ::testing::TestParamInfo<LikeCountCase>& info) { return std::string(info.param.name); });

TEST_F(FeedCubitTest, BlocksAndHidesAreStoredAndLeaveThePostsOutOfEveryList) {
    const QStringList ids = seedPosts(6);
    // A holder that starts without a list has nothing to drop from it, so what it shows proves
    // that the choice holds beyond the holders that were open when it was made.
    const auto shownToANewHolder = [](const std::shared_ptr<SupabaseCommunityRepository>& repository) {
        FeedCubit fresh(repository);
        awaitTask(fresh.loadPosts());
        return highlightsOf(fresh.state().posts);
    };
    FeedCubit cubit(world.benRepository);
    awaitTask(cubit.loadPosts());
    // Another list open meanwhile, as the feed under a post's page is.
    FeedCubit other(world.benRepository);
    awaitTask(other.loadPosts());
    // `other` gets no call of its own and is not waited for: by the time the hide has ended, its
    // list must have lost the post too.
    awaitTask(cubit.hidePost(ids.at(2)));
    const QStringList withoutTheHidden{QStringLiteral("Post 0"), QStringLiteral("Post 1"),
                                       QStringLiteral("Post 3"), QStringLiteral("Post 4"),
                                       QStringLiteral("Post 5")};
    EXPECT_EQ(highlightsOf(cubit.state().posts), withoutTheHidden);
    EXPECT_EQ(highlightsOf(other.state().posts), withoutTheHidden);
    EXPECT_EQ(shownToANewHolder(world.benRepository), withoutTheHidden);

    // Post 2 is already hidden, so the block takes away Ada's remaining posts 0 and 4.
    awaitTask(cubit.blockUser(world.adaId));
    const QStringList bensOwn{QStringLiteral("Post 1"), QStringLiteral("Post 3"), QStringLiteral("Post 5")};
    EXPECT_EQ(highlightsOf(cubit.state().posts), bensOwn);
    EXPECT_EQ(highlightsOf(other.state().posts), bensOwn);
    EXPECT_EQ(shownToANewHolder(world.benRepository), bensOwn);
    EXPECT_EQ(shownToANewHolder(world.adaRepository).size(), 6) << "Ben's choices are his own";
}

TEST_F(FeedCubitTest, FailedBlocksHidesAndReportsReachTheCallerAndKeepThePosts) {
    const QStringList ids = seedPosts(3);
    FeedCubit cubit(world.signedOutRepository);
    FeedCubit signedIn(world.adaRepository);
    awaitTask(signedIn.loadPosts());
    const QList<CommunityPost> shown = signedIn.state().posts;

    // The path is a common beginning of the tables written to, and without `times` the fault stays
    // until it is cleared, so all three attempts meet it.
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/"), {.status = 500});
    // The unary plus turns each lambda into a plain function pointer; the lambdas have different
    // types otherwise and could not share one list. `blockUser` is given a post's id here, which
    // does not matter as the write is refused anyway.
    for (auto* attempt :
         {+[](FeedCubit&feed, const QString&id) { return feed.hidePost(id); },
          +[](FeedCubit&feed, const QString&id) { return feed.blockUser(id); },
          +[](FeedCubit&feed, const QString&id) { return feed.reportPost(id, QStringLiteral("Spam")); }}) {
        EXPECT_NE(failureOf(attempt(signedIn, ids.at(1))), nullptr);
        EXPECT_EQ(signedIn.state().posts, shown);
    }
    // With the fault gone, the failure that follows can come from the missing sign-in alone.
    world.backend.clearFaults();
    EXPECT_EQ(exceptionText(failureOf(cubit.reportPost(ids.at(0), QStringLiteral("Spam")))),
              QStringLiteral("Exception: User not authenticated"));

    // Seeded after `signedIn` loaded, so the report is stored for a post its list does not hold,
    // and the list stays as it was.
    const QString arrivedLater =
        world.seedPost({.userId = world.benId, .highlight = QStringLiteral("Later")});
    awaitTask(signedIn.reportPost(arrivedLater, QStringLiteral("Spam")));
    EXPECT_EQ(signedIn.state().posts, shown) << "a post not in the list";
    awaitTask(signedIn.reportPost(ids.at(1), QStringLiteral("Spam")));
    // A stored report takes the post out of the reporter's list: three become two.
    EXPECT_EQ(signedIn.state().posts.size(), 2);
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_reports where reason = 'Spam'")),
              2);
}

TEST_F(FeedCubitTest, TrendingHashtagsFillTheFilterSheet) {
    world.seedPost(
        {.userId = world.adaId, .highlight = QStringLiteral("A"), .hashtags = {QStringLiteral("cats")}});
    FeedCubit cubit(world.adaRepository);
    awaitTask(cubit.loadHashtags());
    EXPECT_EQ(cubit.state().availableHashtags, QStringList{QStringLiteral("cats")});
}

TEST_F(FeedCubitTest, AResultAfterCloseIsDropped) {
    seedPosts(2);
    FeedCubit cubit(world.adaRepository);
    QCoro::Task<> loading = cubit.loadPosts();
    cubit.close();
    // Attached after the close, so the change to `loading` is not counted and anything the late
    // answer published would be. The status then stays `loading` for good.
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    awaitTask(std::move(loading));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(cubit.state().status, FeedStatus::loading);
    EXPECT_TRUE(cubit.state().posts.isEmpty());
}

}  // namespace
