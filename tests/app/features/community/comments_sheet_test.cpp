// The comments sheet and the comment item against the local backend.

#include "features/community/ui/widgets/comments_sheet.h"
#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/widgets/comment_item.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_bottom_sheet.h"

#include "app/features/community/community_pages_world.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Handles into one shown sheet. The sheet is a QPointer because it is destroyed after closing, and
// the pointer then turns null. The other pointers are plain and lead into the sheet's content, so
// they must not be used once finish() has been called and events have run.
struct OpenSheet {
    QPointer<ZunoBottomSheet> sheet;
    CommentsSheet* content = nullptr;
    QPlainTextEdit* field = nullptr;
    QWidget* send = nullptr;

    // Searches afresh on each call, because a refresh can replace the items. Don't keep an item
    // across a wait that may reload the comments.
    QList<CommentItem*> items() const { return content->findChildren<CommentItem*>(); }
};

// Gives each test its own world, with Ada signed in and one post by Ben without comments. Comments
// are seeded before the sheet is opened, so its first read already finds them.
class CommentsSheetTest : public ::testing::Test {
protected:
    CommentsSheetTest() {
        post =
            world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Robot")});
    }

    OpenSheet openSheet() { return openSheetFor(post); }

    // Goes to the discovery tab so that there is a page to show the sheet over, opens it, collects
    // its widgets and returns once the post has loaded. It waits for success only, so a test that
    // expects a failed read has to open the sheet itself.
    OpenSheet openSheetFor(const QString& postId) {
        world.router->router().go(QStringLiteral("/discovery"));
        settleEvents();
        OpenSheet open;
        open.sheet = CommentsSheet::show(world.router->router().currentPage(), postId);
        open.content = qobject_cast<CommentsSheet*>(open.sheet->content());
        open.field = open.content->findChild<QPlainTextEdit*>(QStringLiteral("commentField"));
        open.send = open.content->findChild<QWidget*>(QStringLiteral("commentSendButton"));
        // An EXPECT and not an ASSERT, because ASSERT can't be used in a function that returns a
        // value. On a timeout the failure is recorded and the test goes on with the sheet as it
        // is.
        EXPECT_TRUE(CommunityPagesWorld::waitFor(
            [&] { return open.content->cubit().state().status == PostDetailStatus::success; }));
        settleEvents();
        return open;
    }

    // Replaces the field's text and clicks the button. It settles local events but does not wait
    // for the backend's answer; callers wait for the result they expect.
    static void send(OpenSheet& open, const QString& text) {
        open.field->setPlainText(text);
        QTest::mouseClick(open.send, Qt::LeftButton, {}, open.send->rect().center());
        settleEvents();
    }

    // Counts the comments of all posts, not just of the fixture's, straight from the table and
    // past the sheet's own state.
    qint64 storedComments() {
        return world.community.countRows(QStringLiteral("select count(*) from public.community_comments"));
    }

    CommunityPagesWorld world;
    QString post;
};

TEST_F(CommentsSheetTest, ABlankCommentSendsNothingAndKeepsTheField) {
    OpenSheet open = openSheet();
    // Opening the sheet reads from the backend too. Clearing afterwards leaves only what the send
    // causes.
    world.community.backend.clearRequests();
    send(open, QStringLiteral("   "));
    EXPECT_TRUE(world.community.requestsTo(QStringLiteral("community_comments")).isEmpty());
    // The blanks stay, unlike after a successful send, which empties the field.
    EXPECT_EQ(open.field->toPlainText(), QStringLiteral("   "));
}

TEST_F(CommentsSheetTest, ASentCommentIsStoredTrimmedAndShownAfterTheRefresh) {
    OpenSheet open = openSheet();
    EXPECT_NE(open.content->findChild<QWidget*>(QStringLiteral("noCommentsIcon")), nullptr);
    send(open, QStringLiteral("  Lovely  "));
    // The item appears only once the comment is stored and the post read again, so the checks
    // below look at the finished send.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return open.items().size() == 1; }));
    EXPECT_EQ(open.field->toPlainText(), QString());
    // Reads the stored text from the table itself: "  Lovely  " must have lost its blanks before
    // it was saved, not merely when shown.
    EXPECT_EQ(
        world.community.backend.selectRows(QStringLiteral("select content from public.community_comments"))
            .first()
            .toObject()
            .value(u"content")
            .toString(),
        QStringLiteral("Lovely"));
}

TEST_F(CommentsSheetTest, AFailedCommentKeepsItsTextAndShowsTheFailure) {
    OpenSheet open = openSheet();
    // Only the next POST of a comment is answered with status 500; later ones would go through.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_comments"),
                                     {.status = 500, .times = 1});
    send(open, QStringLiteral("Lovely"));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return !world.toastMessages().isEmpty(); }));
    EXPECT_EQ(world.toastMessages().first(), QStringLiteral("Something went wrong, please try again"))
        << "the backend's words reach the toast";
    // The text stays and the button works again, so the user can retry without typing. The zero
    // rows show that nothing was stored behind the failure.
    EXPECT_EQ(open.field->toPlainText(), QStringLiteral("Lovely"));
    EXPECT_TRUE(open.send->isEnabled());
    EXPECT_EQ(storedComments(), 0);
}

TEST_F(CommentsSheetTest, ClosingWhileSendingStillStoresTheComment) {
    OpenSheet open = openSheet();
    // Holding the POST for 500 ms leaves time to close the sheet while the comment is still on its
    // way.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_comments"),
                                     {.delay = 500ms, .times = 1});
    send(open, QStringLiteral("On my way out"));
    // The disabled button shows that the send is under way; without this the test could pass by
    // closing after the answer had come.
    EXPECT_FALSE(open.send->isEnabled());
    open.sheet->finish(false);
    settleEvents();
    EXPECT_TRUE(CommunityPagesWorld::waitFor([&] { return storedComments() == 1; }));
    // Let the holder's refresh come back to nothing.
    QTest::qWait(300);
    // The null pointer shows that the sheet was really destroyed, so the stored comment cannot
    // have depended on it staying alive.
    EXPECT_TRUE(open.sheet.isNull());
}

TEST_F(CommentsSheetTest, DeleteShowsOnOwnCommentsOnlyAndRemovesThem) {
    // One comment by the signed-in user and one by somebody else, so both outcomes of the
    // ownership check appear in the same list.
    world.community.seedComment(post, world.community.adaId, QStringLiteral("Mine"), 2);
    world.community.seedComment(post, world.community.benId, QStringLiteral("Ben's"), 1);
    OpenSheet open = openSheet();
    ASSERT_EQ(open.items().size(), 2);
    CommentItem* mine = nullptr;
    for (CommentItem* item : open.items()) {
        const bool own = item->comment().user->id == world.community.adaId;
        // The button must exist exactly when the author is Ada: a missing one on her comment fails
        // just as an extra one on Ben's does.
        EXPECT_EQ(item->deleteButton() != nullptr, own) << item->comment().content->toStdString();
        if (own) {
            mine = item;
        }
    }
    ASSERT_NE(mine, nullptr);
    QTest::mouseClick(mine->deleteButton(), Qt::LeftButton);
    // Waits for the list to shrink, then counts the rows, so the comment must be gone from both
    // the sheet and the table.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return open.items().size() == 1; }));
    EXPECT_EQ(storedComments(), 1);
}

// The backend lets no one signed out read posts, so the sheet shows the read failure in its own words and
// no Delete.
TEST_F(CommentsSheetTest, SignedOutNoCommentOffersDelete) {
    world.community.seedComment(post, world.community.adaId, QStringLiteral("Mine"));
    // The container's factory returns this field when it runs, so the repository has to be swapped
    // before anything opens that asks for it.
    world.repository = world.community.signedOutRepository;
    world.router->router().go(QStringLiteral("/discovery"));
    settleEvents();
    // Opened by hand because openSheetFor() waits for success, which never comes here.
    QPointer<ZunoBottomSheet> sheet = CommentsSheet::show(world.router->router().currentPage(), post);
    auto* content = qobject_cast<CommentsSheet*>(sheet->content());
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [&] { return content->cubit().state().status == PostDetailStatus::failure; }));
    settleEvents();
    const auto* message = content->findChild<QLabel*>(QStringLiteral("commentsMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Error loading comments"));
    EXPECT_TRUE(content->findChildren<CommentItem*>().isEmpty());
}

TEST_F(CommentsSheetTest, ALikeInTheSheetIsStoredAndShown) {
    world.community.seedComment(post, world.community.benId, QStringLiteral("Ben's"));
    OpenSheet open = openSheet();
    QWidget* like = open.items().first()->likeControl()->findChild<QWidget*>(QStringLiteral("commentHeart"));
    QTest::mouseClick(like, Qt::LeftButton, {}, like->rect().center());
    // The list can be empty for a moment while it is rebuilt, so emptiness is checked before
    // first() is read. The items are looked up again because the one that was clicked may have
    // been replaced.
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [&] { return !open.items().isEmpty() && open.items().first()->comment().isLiked == true; }));
    EXPECT_EQ(open.items().first()->comment().likesCount, 1);
}

// The input bar lies whole inside the window, the send button beside the field, not over it, and the
// empty field shows no scroll bar.
void expectInputBarWhole(const QWidget* root, const OpenSheet& open) {
    // Field and button are mapped into the root's coordinates, which makes them comparable with
    // the window and with each other. contains() fails as soon as any part lies outside, while
    // edges that merely touch do not count as intersecting.
    const QRect field(open.field->mapTo(root, QPoint(0, 0)), open.field->size());
    const QRect send(open.send->mapTo(root, QPoint(0, 0)), open.send->size());
    EXPECT_TRUE(root->rect().contains(field));
    EXPECT_TRUE(root->rect().contains(send));
    EXPECT_FALSE(field.intersects(send));
    EXPECT_FALSE(open.field->verticalScrollBar()->isVisible()) << "a scroll bar in a field of one line";
}

// Each comment's name shows whole and with its date ends before its like control.
void expectHeadingsClearOfLikes(const QWidget* root, const OpenSheet& open) {
    for (const CommentItem* item : open.items()) {
        // The label reports itself whether it had to shorten its text. The full name goes into the
        // failure message, since the shown one would be cut.
        EXPECT_FALSE(item->nameLabel()->isElided()) << item->nameLabel()->fullText().toStdString();
        const QRect like(item->likeControl()->mapTo(root, QPoint(0, 0)), item->likeControl()->size());
        // The casts give both entries the same type, which a braced list in a range-based for
        // needs.
        for (const QWidget* text : {static_cast<const QWidget*>(item->nameLabel()),
                                    static_cast<const QWidget*>(item->dateLabel())}) {
            EXPECT_FALSE(QRect(text->mapTo(root, QPoint(0, 0)), text->size()).intersects(like));
        }
    }
}

// Takes pictures of three states at two window sizes. Each sheet is closed before the next one
// opens, so no picture shows one sheet over another.
TEST_F(CommentsSheetTest, ShotsLoadingEmptyAndFull) {
    const QString quiet =
        world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Quiet")});
    // Long enough to wrap, so the full list is checked with items of different heights.
    world.community.seedComment(post, world.community.adaId,
                                QStringLiteral("Mine, and rather long so that it "
                                               "wraps onto a second line in the sheet"),
                                30);
    world.community.seedComment(post, world.community.benId, QStringLiteral("Thanks!"), 20);
    world.community.seedComment(post, world.community.benId, QStringLiteral("A third"), 10);
    const std::pair<const char*, QSize> sizes[] = {{"desktop", {800, 1000}}, {"narrow", {480, 900}}};
    for (const auto& [name, size] : sizes) {
        world.root->resize(size);
        settleEvents();
        const QString prefix = QStringLiteral("comments_sheet_%1_").arg(QString::fromLatin1(name));
        // Delays one read of the posts by 1500 ms, so the sheet is still loading while both themes
        // are pictured.
        world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                         {.delay = 1500ms, .times = 1});
        world.router->router().go(QStringLiteral("/discovery"));
        settleEvents();
        QPointer<ZunoBottomSheet> loading = CommentsSheet::show(world.router->router().currentPage(), post);
        world.snapInBothThemes(prefix + QStringLiteral("loading"), [&] {
            EXPECT_NE(loading->findChild<QWidget*>(QStringLiteral("commentsSpinner")), nullptr);
            // The expected height is computed from the window's height and rounded to whole
            // pixels, so the same check holds at 1000 and at 900 pixels.
            EXPECT_EQ(loading->panelGeometry().height(),
                      qRound(size.height() * CommentsSheet::kHeightFraction));
        });
        loading->finish(false);
        // Waits 100 ms longer than the delay, so the held answer has arrived before the next sheet
        // opens.
        QTest::qWait(1600);
        settleEvents();

        OpenSheet empty = openSheetFor(quiet);
        world.snapInBothThemes(prefix + QStringLiteral("empty"), [&] {
            EXPECT_NE(empty.content->findChild<QWidget*>(QStringLiteral("noCommentsIcon")), nullptr);
            expectInputBarWhole(world.root.get(), empty);
        });
        empty.sheet->finish(false);
        settleEvents();

        OpenSheet full = openSheet();
        ASSERT_EQ(full.items().size(), 3);
        world.snapInBothThemes(prefix + QStringLiteral("full"), [&] {
            expectInputBarWhole(world.root.get(), full);
            expectHeadingsClearOfLikes(world.root.get(), full);
        });
        full.sheet->finish(false);
        settleEvents();
    }
}

// One comment and how its item must show it. An empty dateShown or likesShown means that the label
// is hidden as well as empty. An absent like count and a count of 0 both show nothing.
struct ItemCase {
    const char* name;
    std::optional<qint64> likes;
    bool liked;
    std::optional<QString> date;
    const char* dateShown;
    const char* likesShown;
};

class CommentItemTable : public ::testing::TestWithParam<ItemCase> {};

TEST_P(CommentItemTable, ShowsDateAndLikes) {
    const ItemCase& row = GetParam();
    CommunityPagesWorld world;
    CommunityComment comment;
    comment.id = QStringLiteral("c1");
    comment.content = QStringLiteral("Nice");
    comment.user = CommunityUser{.id = QStringLiteral("u1"), .displayName = QStringLiteral("Cleo")};
    comment.likesCount = row.likes;
    comment.isLiked = row.liked;
    comment.date = row.date;
    // Drops the requests made while the world was set up, so the last check sees only those caused
    // by the item.
    world.community.backend.clearRequests();
    int replies = 0;
    // Only the reply action is given. The two empty ones leave the heart without effect and the
    // item without a Delete button. The root is the item's parent and deletes it.
    auto* item = new CommentItem(
        comment, {}, [&] { ++replies; }, {}, world.root.get());
    item->show();
    settleEvents();
    // Tests the first character of the expected text: "" starts with the terminating zero and asks
    // for a hidden label, "5 Mar" starts with '5' and asks for a visible one.
    EXPECT_EQ(item->dateLabel()->isVisibleTo(item), *row.dateShown != 0);
    EXPECT_EQ(item->dateLabel()->text(), QString::fromUtf8(row.dateShown));
    const auto* likes = item->findChild<QLabel*>(QStringLiteral("commentLikesCount"));
    EXPECT_EQ(likes->isVisibleTo(item), *row.likesShown != 0);
    EXPECT_EQ(likes->text(), QString::fromUtf8(row.likesShown));
    EXPECT_EQ(item->deleteButton(), nullptr);
    QWidget* heart = item->likeControl()->findChild<QWidget*>(QStringLiteral("commentHeart"));
    const QImage drawn = heart->grab().toImage();
    // The heart's colour is read from its drawn pixels, and one clearly red, nearly opaque pixel
    // is enough. Pure red (255, 0, 0) counts; white (255, 255, 255) has too much green, and a
    // faint edge pixel has too little alpha.
    bool red = false;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor seen = drawn.pixelColor(x, y);
            red = red || (seen.red() > 200 && seen.green() < 100 && seen.alpha() > 200);
        }
    }
    EXPECT_EQ(red, row.liked);
    // Reply does nothing beyond calling its action; a tap on the heart without a like action neither.
    QTest::mouseClick(item->findChild<QPushButton*>(QStringLiteral("commentReplyButton")), Qt::LeftButton);
    QTest::mouseClick(heart, Qt::LeftButton, {}, heart->rect().center());
    // Exactly one: the reply click calls its action once, and the click on the heart must not
    // reach it.
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(world.community.backend.requests().isEmpty());
}

// The second row has microseconds and an offset in its date, and the day shows without a leading
// zero: "2026-03-05T12:00:00.123456+00:00" becomes "5 Mar". A date that cannot be read, such as
// "yesterday", hides the label instead of showing the raw text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentItemTable,
    ::testing::Values(ItemCase{"no_likes_no_date", 0, false, std::nullopt, "", ""},
                      ItemCase{"three_liked_on_5_march", 3, true,
                               QStringLiteral("2026-03-05T12:00:00.123456+00:00"), "5 Mar", "3"},
                      ItemCase{"unreadable_date", std::nullopt, false, QStringLiteral("yesterday"), "", ""}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(CommentItem, MonthNamesFollowTheAppLanguage) {
    // The locale is passed in, so the result does not depend on the machine's language. The dot
    // after "Dez" belongs to the German short month name.
    EXPECT_EQ(CommentItem::shownDate(QStringLiteral("2026-12-24T10:00:00Z"), QLocale(QStringLiteral("de"))),
              QStringLiteral("24 Dez."));
}

}  // namespace
