// The post-detail and featured-posts holders over the real community repository and the local backend.

#include "features/community/logic/post_detail_cubit.h"
#include "features/community/logic/featured_posts_cubit.h"

#include "app/data/community_world.h"
#include "support/await_task.h"
#include "support/task_outcome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

class PostDetailCubitTest : public ::testing::Test {
protected:
    // The post comes first because the comment needs its id. Every test thus starts from a post of
    // Ben's with one comment by Ada, the user most holders here are signed in as.
    PostDetailCubitTest() {
        post = world.seedPost({.userId = world.benId, .highlight = QStringLiteral("Ben's robot")});
        comment = world.seedComment(post, world.adaId, QStringLiteral("Mine"));
    }

    CommunityWorld world;
    // Ids as the backend gave them, not the posts themselves: what a test reads of them comes
    // through a holder.
    QString post;
    QString comment;
};

TEST_F(PostDetailCubitTest, LoadsThePost) {
    PostDetailCubit cubit(post, world.adaRepository);
    awaitTask(cubit.loadPost());
    EXPECT_EQ(cubit.state().status, PostDetailStatus::success);
    EXPECT_EQ(cubit.state().post->highlight, QStringLiteral("Ben's robot"));
    EXPECT_EQ(cubit.state().post->commentsCount, 1);
}

// A post the user cannot read is no failure of the read but a post that is not there; a refusal of the
// backend leaves its words out of the state, which a screen shows.
struct UnreadableCase {
    const char* name;
    // Prepares the backend as well as naming the id: it may delete the post, block its author or
    // set a fault. It is called while the holder is being constructed, hence before the load.
    std::function<QString(CommunityWorld&, const QString& post)> idToRead;
    PostDetailStatus status;
};

// The parameter is mixed in through `WithParamInterface` because the fixture already derives from
// `::testing::Test`; `TestWithParam` would bring in that base a second time.
class PostDetailUnreadable : public PostDetailCubitTest,
                             public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PostDetailUnreadable, KeepsTheBackendsWordsOutOfTheState) {
    PostDetailCubit cubit(GetParam().idToRead(world, post), world.adaRepository);
    awaitTask(cubit.loadPost());
    // The status tells the two outcomes apart, as post and message are empty in both: `success`
    // without a post means it is not there for this user, `failure` that the read itself went
    // wrong.
    EXPECT_EQ(cubit.state().status, GetParam().status);
    EXPECT_EQ(cubit.state().post, std::nullopt);
    EXPECT_EQ(cubit.state().errorMessage, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostDetailUnreadable,
    ::testing::Values(
        UnreadableCase{"unknown_id",
                       [](CommunityWorld&, const QString&) {
                           // Well formed as an id but matching no post, whereas "abc" in the next
                           // case is not even well formed. Both have to end alike.
                           return QStringLiteral("00000000-0000-4000-8000-000000000000");
                       },
                       PostDetailStatus::success},
        UnreadableCase{"not_an_id", [](CommunityWorld&, const QString&) { return QStringLiteral("abc"); },
                       PostDetailStatus::success},
        UnreadableCase{
            "deleted",
            [](CommunityWorld& world, const QString& post) {
                // Deletes straight in the database, so neither the holder nor the repository is
                // told of it.
                world.backend.executeSql(
                    QStringLiteral("delete from public.community_posts where id = '%1'").arg(post));
                return post;
            },
            PostDetailStatus::success},
        UnreadableCase{"author_blocked",
                       [](CommunityWorld& world, const QString& post) {
                           // Blocks through the repository the holder then reads with, so the post
                           // still exists but is out of Ada's sight.
                           awaitTask(world.adaRepository->blockUser(world.benId));
                           return post;
                       },
                       PostDetailStatus::success},
        UnreadableCase{"backend_failing",
                       [](CommunityWorld& world, const QString& post) {
                           // The one case where the read fails rather than finding nothing, and so
                           // the one that expects `failure`.
                           world.backend.setFault(QStringLiteral("GET"),
                                                  QStringLiteral("/rest/v1/community_posts"),
                                                  {.status = 500});
                           return post;
                       },
                       PostDetailStatus::failure}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommentCase {
    const char* name;
    QString text;
    // Whether the backend refuses the write.
    bool fault;
    bool stored;
    // The comments in the state after the send, counting the one from the fixture: 1 when nothing
    // was stored, 2 when the new one was.
    int comments;
};

class PostDetailComments : public PostDetailCubitTest, public ::testing::WithParamInterface<CommentCase> {};

TEST_P(PostDetailComments, SendCommentTellsWhetherItWasStored) {
    PostDetailCubit cubit(post, world.adaRepository);
    awaitTask(cubit.loadPost());
    // Kept to show that a send which stores nothing leaves the whole state as it was, the status
    // included.
    const PostDetailState before = cubit.state();
    if (GetParam().fault) {
        world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_comments"),
                               {.status = 500});
    }
    // Forgets the load's requests, so that the check for an empty text sees what the send alone
    // caused.
    world.backend.clearRequests();
    const CommentSendResult sent = awaitTask(cubit.sendComment(GetParam().text));
    EXPECT_EQ(sent.stored, GetParam().stored);
    // `stored` is false for an empty text and for a refused write alike; a filled `failure` marks
    // the second, so a caller needs both to know whether there is something to report.
    EXPECT_EQ(sent.failure.isEmpty(), !GetParam().fault);
    EXPECT_EQ(cubit.state().post->comments->size(), GetParam().comments);
    if (!GetParam().stored) {
        EXPECT_EQ(cubit.state(), before);
    }
    // Blanks are not empty here: three spaces are sent as they are and become a second comment,
    // while an empty text never reaches the backend.
    if (GetParam().text.isEmpty()) {
        EXPECT_TRUE(world.backend.requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PostDetailComments,
    ::testing::Values(CommentCase{"empty_sends_nothing", QString(), false, false, 1},
                      CommentCase{"blanks_go_unchanged", QStringLiteral("   "), false, true, 2},
                      CommentCase{"text", QStringLiteral("Great"), false, true, 2},
                      CommentCase{"refused_write", QStringLiteral("Great"), true, false, 1}),
    [](const ::testing::TestParamInfo<CommentCase>& info) { return std::string(info.param.name); });

// The steps build on one another: each changes the post in the state the step before left, and the
// counts follow without another `loadPost`.
TEST_F(PostDetailCubitTest, LikesAndCommentChangesShowThePostAsReadAgain) {
    PostDetailCubit cubit(post, world.adaRepository);
    awaitTask(cubit.loadPost());
    awaitTask(cubit.toggleReaction());
    EXPECT_EQ(cubit.state().post->isLiked, true);
    EXPECT_EQ(cubit.state().post->likesCount, 1);
    awaitTask(cubit.toggleCommentLike(comment));
    EXPECT_EQ(cubit.state().post->comments->first().isLiked, true);
    EXPECT_EQ(cubit.state().post->comments->first().likesCount, 1);
    // The comment is Ada's own. It was the post's only one, so the count falls from 1 to 0.
    awaitTask(cubit.deleteComment(comment));
    EXPECT_EQ(cubit.state().post->commentsCount, 0);
    EXPECT_EQ(cubit.state().status, PostDetailStatus::success);
}

TEST_F(PostDetailCubitTest, SignedOutALikeChangesNothingAndAReportFailsToTheCaller) {
    PostDetailCubit signedIn(post, world.adaRepository);
    awaitTask(signedIn.loadPost());
    // A second holder on the same post with no user behind it. Its load finds nothing, which
    // leaves the like below without a post to change.
    PostDetailCubit cubit(post, world.signedOutRepository);
    awaitTask(cubit.loadPost());
    ASSERT_EQ(cubit.state().post, std::nullopt) << "signed out nothing is readable";

    // Attached after the load, so that its states are not counted as the like's.
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    awaitTask(cubit.toggleReaction());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(exceptionText(failureOf(cubit.reportPost(post, QStringLiteral("Spam")))),
              QStringLiteral("Exception: User not authenticated"));

    // Reporting, blocking and hiding do not touch this holder, unlike the feed, which drops the
    // post: the page being read stays as it is, although the choices are stored.
    const PostDetailState before = signedIn.state();
    awaitTask(signedIn.reportPost(post, QStringLiteral("Spam")));
    awaitTask(signedIn.blockUser(world.benId));
    EXPECT_EQ(signedIn.state(), before) << "the post and its comments stay";
    awaitTask(signedIn.hidePost(post));
    EXPECT_EQ(signedIn.state(), before);
    // One report, Ada's: the signed-out attempt stored nothing.
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_reports")), 1);
    EXPECT_EQ(world.countRows(QStringLiteral("select count(*) from community_blocks")), 1);
}

TEST_F(PostDetailCubitTest, AResultAfterCloseIsDropped) {
    PostDetailCubit cubit(post, world.adaRepository);
    // The call runs up to its first wait at once, so the close falls between the request and its
    // answer.
    QCoro::Task<> loading = cubit.loadPost();
    cubit.close();
    // Attached after the close, so any count above zero would come from the late answer.
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    awaitTask(std::move(loading));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(cubit.state().post, std::nullopt);
}

// Featured posts -------------------------------------------------------------------------------------

class FeaturedPostsCubitTest : public ::testing::Test {
protected:
    CommunityWorld world;
};

TEST_F(FeaturedPostsCubitTest, ASecondLoadWhileLoadingDoesNothing) {
    world.seedPost({.userId = world.benId, .highlight = QStringLiteral("One")});
    FeaturedPostsCubit cubit(world.adaRepository);
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    // Already loading when this returns, which is the condition the second call has to meet. That
    // one is awaited first and must end without a request of its own.
    QCoro::Task<> first = cubit.loadFeaturedPosts();
    awaitTask(cubit.loadFeaturedPosts());
    awaitTask(std::move(first));
    // Loading and success of the first call; a second load running alongside would have added its
    // own.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(world.requestsTo(QStringLiteral("community_posts")).size(), 1);
    EXPECT_EQ(cubit.state().status, FeaturedPostsStatus::success);
    EXPECT_EQ(cubit.state().posts.size(), 1);
}

TEST_F(FeaturedPostsCubitTest, AFailureAfterASuccessKeepsThePostsAndEveryStateIsPublished) {
    world.seedPost({.userId = world.benId, .highlight = QStringLiteral("One")});
    FeaturedPostsCubit cubit(world.adaRepository);
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    awaitTask(cubit.loadFeaturedPosts());
    awaitTask(cubit.loadFeaturedPosts());
    // Two states for each load, loading and success. The second success carries the same post as
    // the first and is published all the same, so a listener may hear of a state that brings
    // nothing new.
    EXPECT_EQ(changes.size(), 4) << "an equal state is published again";

    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                           {.status = 500});
    awaitTask(cubit.loadFeaturedPosts());
    EXPECT_EQ(cubit.state().status, FeaturedPostsStatus::failure);
    // The failure changes the status but leaves the list from the last success for the screen to
    // go on showing.
    EXPECT_EQ(cubit.state().posts.size(), 1);
    EXPECT_EQ(cubit.state().errorMessage, std::nullopt) << "the backend's words are for the log";
}

TEST_F(FeaturedPostsCubitTest, NoPostsIsASuccessWithAnEmptyList) {
    FeaturedPostsCubit cubit(world.adaRepository);
    awaitTask(cubit.loadFeaturedPosts());
    // An empty answer is told from a failed load by the status alone, since the list is empty
    // after a first failure too.
    EXPECT_EQ(cubit.state().status, FeaturedPostsStatus::success);
    EXPECT_TRUE(cubit.state().posts.isEmpty());
}

}  // namespace
