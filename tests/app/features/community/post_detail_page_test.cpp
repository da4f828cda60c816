// The post detail page on its route and the profile feed, against the local backend.

#include "features/community/ui/pages/post_detail_page.h"
#include "features/account/page/profile_feed_page.h"
#include "features/community/logic/feed_cubit.h"
#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/widgets/comment_item.h"
#include "features/community/ui/widgets/comments_sheet.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/post_tags_row.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "features/discovery/widgets/discovery_overlays.h"
#include "l10n/localization_scope.h"
#include "shared/services/social_share_service.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/community/community_pages_world.h"
#include "support/await_task.h"
#include "support/outside_markup.h"
#include "support/text_contrast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Opens the post detail page through the app's router over a seeded backend and checks what it
// shows, what gets stored and where the router ends up. Each test starts from a post by Ben;
// `openDetail` waits until the cubit has left its loading state, so checks read a settled page.
// Answers for sheets and dialogs are queued before the click that opens them, and without one the
// real sheet or dialog stays open to be inspected. Two parameterised suites cover posts that
// cannot be shown and options that close the page. Free helpers hold the layout checks that the
// final test repeats per size.
class PostDetailPageTest : public ::testing::Test {
protected:
    PostDetailPageTest() {
        // Runs after both members are built, and `world` is declared first, so the backend is
        // there before the post is written. The topics, the hashtag and the model name give the
        // tag rows several entries to fit at narrow widths.
        post = world.community.seedPost(
            {.userId = world.community.benId,
             .highlight = QStringLiteral("Robot"),
             .topics = {QStringLiteral("Art"), QStringLiteral("Space"), QStringLiteral("Funny")},
             .hashtags = {QStringLiteral("robots")},
             .modelName = QStringLiteral("gpt-image-1")});
    }

    // Returns the page shown at `location`, or null with a failure already recorded when there is
    // none, so callers that go on to use it can assert first. A failed load also ends the wait,
    // because it only asks for the loading state to be over.
    PostDetailPage* openDetail(const QString& location) {
        world.open(location);
        QWidget* top = world.router->router().currentPage();
        // The cast comes before the search because `findChild` looks at descendants only and would
        // miss the page when it is itself the current widget.
        auto* page = top ? (qobject_cast<PostDetailPage*>(top) ? qobject_cast<PostDetailPage*>(top)
                                                               : top->findChild<PostDetailPage*>())
                         : nullptr;
        // An `EXPECT` rather than an `ASSERT`, since the fatal form cannot be used in a function
        // that returns a value.
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(CommunityPagesWorld::waitFor(
                [page] { return page->cubit().state().status != PostDetailStatus::loading; }));
            // Gives events still queued by the state change a turn before the caller reads the
            // widgets.
            settleEvents();
        }
        return page;
    }

    PostDetailPage* openPost() { return openDetail(QStringLiteral("/discovery/detail/") + post); }

    // The fallback text keeps this usable inside `waitFor`: while no heading exists the comparison
    // is simply false, and a final mismatch prints something readable.
    static QString heading(const PostDetailPage* page) {
        const auto* label = page->findChild<QLabel*>(QStringLiteral("commentsHeading"));
        return label ? label->text() : QStringLiteral("(none)");
    }

    // Replaces the whole text of the field, so a second call does not add to the first, then
    // clicks the send button. The page must be showing its comment bar. Settling events does not
    // promise that the backend has answered, so callers poll the heading or the toasts before they
    // look at stored rows.
    static void send(PostDetailPage* page, const QString& text) {
        page->findChild<QLineEdit*>(QStringLiteral("commentField"))->setText(text);
        QWidget* button = page->findChild<QWidget*>(QStringLiteral("commentSendButton"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settleEvents();
    }

    // Opens the more-options sheet of the page's post, answering it with `row`.
    static void chooseOption(PostDetailPage* page, const QString& row) {
        // Queued before the click, so that the answer is already waiting when the sheet opens.
        Sheets::setNextResult(row);
        QWidget* more = page->findChild<PostItem*>()->header()->moreOptionsButton();
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        settleEvents();
    }

    // Counts every row of a public table, whoever wrote it. It asks the backend itself, so it
    // tells what was stored and not what the page believes.
    qint64 rows(const QString& table) {
        return world.community.countRows(QStringLiteral("select count(*) from public.") + table);
    }

    // The test framework builds a new fixture for each test, so rows, faults and toasts held by
    // this world do not carry over to the next one.
    CommunityPagesWorld world;
    // The id given out at seeding. It is unknown when the case table is built, which is why the
    // table writes `{post}` and the test swaps in this value.
    QString post;
};

// A post the page cannot show, opened as a shared link would open it: the page says so in its own words,
// never in the backend's.
struct MissingCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char* name;
    const char* location;
    // The id the cubit is expected to hold, with `{post}` replaced in the same way as in the
    // location.
    const char* id;
    const char* shown;
    // Changes the backend after the fixture has seeded its post and before the page opens. A case
    // that leaves it out has an empty function, which tests as false and is skipped.
    std::function<void(CommunityWorld&)> before = {};
};

// Without a post shown there is nothing to comment on: the page offers no comment bar.
void expectNoCommentBar(const QWidget* view) {
    // `isVisibleTo` asks whether the bar would show if `view` did. Plain `isVisible` would also be
    // false under a hidden window and let the check pass for the wrong reason.
    const auto* bar = view->findChild<QWidget*>(QStringLiteral("commentBar"));
    EXPECT_TRUE(bar == nullptr || !bar->isVisibleTo(view));
}

class DetailMissing : public PostDetailPageTest, public ::testing::WithParamInterface<MissingCase> {};

// For the `deleted` case, `{post}` turns into the seeded id, the stored posts are removed, and the
// page then opens on that id. The cubit still holds the id but has no post, and the label reads
// "Post not found".
TEST_P(DetailMissing, SaysSoInPlainWords) {
    if (GetParam().before) {
        GetParam().before(world.community);
    }
    const QString location = QString::fromUtf8(GetParam().location).replace(QStringLiteral("{post}"), post);
    PostDetailPage* page = openDetail(location);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cubit().postId(),
              QString::fromUtf8(GetParam().id).replace(QStringLiteral("{post}"), post));
    EXPECT_EQ(page->cubit().state().post, std::nullopt);
    const auto* message = page->findChild<QLabel*>(QStringLiteral("postDetailMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString::fromUtf8(GetParam().shown));
    // Every label is searched, not just the message, so a backend code or term that slips into
    // another part of the page fails the test too.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        for (const char* word : {"PGRST", "22P02", "database", "uuid", "rows"}) {
            EXPECT_FALSE(label->text().contains(QLatin1String(word))) << label->text().toStdString();
        }
    }
    expectNoCommentBar(page);
}

// Six of the seven cases end in the same words, whether the id is unknown, malformed or absent, or
// the post is deleted or hidden by a block. A read that fails has its own text, so the page keeps
// "there is no such post" apart from "it could not be loaded".
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailMissing,
    ::testing::Values(
        MissingCase{"unknown_id", "/discovery/detail/00000000-0000-4000-8000-000000000000",
                    "00000000-0000-4000-8000-000000000000", "Post not found"},
        MissingCase{"not_an_id", "/discovery/detail/abc", "abc", "Post not found"},
        MissingCase{"empty_id", "/discovery/detail/", "", "Post not found"},
        MissingCase{"without_id", "/discovery/detail", "", "Post not found"},
        MissingCase{"deleted", "/discovery/detail/{post}", "{post}", "Post not found",
                    [](CommunityWorld& world) {
                        world.backend.executeSql(QStringLiteral("delete from public.community_posts"));
                    }},
        MissingCase{"author_blocked", "/discovery/detail/{post}", "{post}", "Post not found",
                    [](CommunityWorld& world) { awaitTask(world.adaRepository->blockUser(world.benId)); }},
        MissingCase{"backend_failing", "/discovery/detail/{post}", "{post}", "Error loading post",
                    [](CommunityWorld& world) {
                        world.backend.setFault(QStringLiteral("GET"),
                                               QStringLiteral("/rest/v1/community_posts"), {.status = 500});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ada is the signed-in user here. The heading is polled from two to one because the deletion goes
// through the backend, and the row count afterwards shows that the comment is gone from the table
// and not just from the page.
TEST_F(PostDetailPageTest, OwnCommentsOfferDeleteAndDeletingLowersTheCount) {
    world.community.seedComment(post, world.community.adaId, QStringLiteral("Mine"), 2);
    world.community.seedComment(post, world.community.benId, QStringLiteral("Ben's"), 1);
    PostDetailPage* page = openPost();
    EXPECT_EQ(heading(page), QStringLiteral("Comments (2)"));
    CommentItem* mine = nullptr;
    for (CommentItem* item : page->findChildren<CommentItem*>()) {
        const bool own = item->comment().user->id == world.community.adaId;
        // Compared for both comments, so a delete button on Ben's fails just as a missing one on
        // Ada's does.
        EXPECT_EQ(item->deleteButton() != nullptr, own);
        mine = own ? item : mine;
    }
    ASSERT_NE(mine, nullptr);
    QTest::mouseClick(mine->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return heading(page) == QStringLiteral("Comments (1)"); }));
    EXPECT_EQ(rows(QStringLiteral("community_comments")), 1);
}

TEST_F(PostDetailPageTest, ACommentOfBlanksIsRefusedAndOneWithBlanksAroundGoesAsTyped) {
    PostDetailPage* page = openPost();
    send(page, QStringLiteral("   "));
    // An accepted comment empties the field, as the end of this test shows, so the three blanks
    // still standing there mean the send was refused.
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("commentField"))->text(), QStringLiteral("   "));
    send(page, QStringLiteral(" hi "));
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return heading(page) == QStringLiteral("Comments (1)"); }));
    const QJsonArray stored =
        world.community.backend.selectRows(QStringLiteral("select content from public.community_comments"));
    // Covers both sends at once: a single row means that the blank comment left nothing behind in
    // the table.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value(u"content").toString(), QStringLiteral(" hi "));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("commentField"))->text(), QString());
}

TEST_F(PostDetailPageTest, AFailedCommentKeepsItsTextWithTheToast) {
    PostDetailPage* page = openPost();
    // Set once the page has loaded and for `POST` alone, so the reads succeed and only storing the
    // comment fails.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_comments"),
                                     {.status = 500, .times = 1});
    send(page, QStringLiteral("Lovely"));
    // The toast is the sign that the failed answer has arrived. Before that, a field that is still
    // full and a table that is still empty would prove nothing.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return !world.toastMessages().isEmpty(); }));
    EXPECT_EQ(world.toastMessages().first(), QStringLiteral("Something went wrong, please try again"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("commentField"))->text(), QStringLiteral("Lovely"));
    EXPECT_EQ(rows(QStringLiteral("community_comments")), 0);
}

TEST_F(PostDetailPageTest, OtherWithNothingWrittenKeepsTheDialog) {
    PostDetailPage* page = openPost();
    // Answers the reasons dialog only. Nothing is queued for the details dialog that follows, so
    // that one opens for real and can be clicked.
    Dialogs::setNextAnswer(QStringLiteral("other"));
    chooseOption(page, QStringLiteral("report"));
    auto* details = world.root->findChild<ZunoAlertDialog*>(QStringLiteral("reportDetailsDialog"));
    ASSERT_NE(details, nullptr);
    auto* submit = details->findChild<QWidget*>(QStringLiteral("reportDetailsSubmit"));
    QTest::mouseClick(submit, Qt::LeftButton, {}, submit->rect().center());
    settleEvents();
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(rows(QStringLiteral("community_reports")), 0);
    // Answers the open dialog so that the report waiting on it comes to an end before the world is
    // torn down.
    details->finish(QStringLiteral("cancel"));
    settleEvents();
}

// No dialog answer is queued here, so the reasons dialog stays on screen to be measured. Finishing
// it with `other` by hand leads on to the details dialog.
TEST_F(PostDetailPageTest, TheReportDialogsReadOnTheirPanelsAtEachWidth) {
    PostDetailPage* page = openPost();
    chooseOption(page, QStringLiteral("report"));
    auto* reasons = world.root->findChild<ZunoAlertDialog*>(QStringLiteral("reportPostDialog"));
    ASSERT_NE(reasons, nullptr);
    // The window is resized under the open dialog, so one and the same dialog has to lay itself
    // out again. The width goes into the shot's name, giving `post_detail_report_dialog_800` and
    // `post_detail_report_dialog_480`, so the shots do not overwrite each other.
    for (const int width : {800, 480}) {
        world.root->resize(width, 1000);
        settleEvents();
        const QString name = QStringLiteral("post_detail_report_dialog_%1").arg(width);
        world.snapInBothThemes(name, [&] { TextContrast::expectReadable(reasons, name); });
    }
    reasons->finish(QStringLiteral("other"));
    settleEvents();
    auto* details = world.root->findChild<ZunoAlertDialog*>(QStringLiteral("reportDetailsDialog"));
    ASSERT_NE(details, nullptr);
    // Filled in so that the contrast check also covers text somebody has written.
    details->findChild<ZunoTextField*>(QStringLiteral("reportDetailsField"))->setText(QStringLiteral("Rude"));
    const QString name = QStringLiteral("post_detail_report_details_dialog");
    world.snapInBothThemes(name, [&] { TextContrast::expectReadable(details, name); });
    details->finish(QStringLiteral("cancel"));
    settleEvents();
}

TEST_F(PostDetailPageTest, AReportStoresTheLabelOfTheAppLanguage) {
    // Changed before the page opens, so the page and its dialogs are built under German from the
    // start.
    world.root->findChild<LocalizationScope*>()->setLocale(AppLocale(u"de"));
    settleEvents();
    PostDetailPage* page = openPost();
    Dialogs::setNextAnswer(QStringLiteral("harassment"));
    chooseOption(page, QStringLiteral("report"));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return rows(QStringLiteral("community_reports")) == 1; }));
    const QString reason =
        world.community.backend.selectRows(QStringLiteral("select reason from public.community_reports"))
            .first()
            .toObject()
            .value(u"reason")
            .toString();
    EXPECT_EQ(reason, AppLocalizations::of(page).reportReasonHarassment());
    // Guards the line above, which would also hold if the language had never changed, because both
    // sides would then be English.
    EXPECT_NE(reason, QStringLiteral("Harassment"));
    EXPECT_EQ(world.location(), QStringLiteral("/discovery/detail/") + post)
        << "a report keeps the page open";
}

// One row of the more-options sheet that ends in leaving the page, with the table that must gain a
// row and the toasts that must show.
struct CloseCase {
    const char* name;
    const char* row;
    const char* table;
    const char* toast;
};

class DetailCloses : public PostDetailPageTest, public ::testing::WithParamInterface<CloseCase> {};

// Only the return to `/discovery` is waited for. The row count is read straight after it with no
// further wait, so a page that closed before the row was stored would fail.
TEST_P(DetailCloses, HideAndBlockCloseThePageOnceStored) {
    chooseOption(openPost(), QString::fromUtf8(GetParam().row));
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
    EXPECT_EQ(rows(QString::fromUtf8(GetParam().table)), 1);
    // Joining all toasts makes an unexpected second one fail the case as well.
    EXPECT_EQ(world.toastMessages().join(u'|'), QString::fromUtf8(GetParam().toast));
}

INSTANTIATE_TEST_SUITE_P(Rows, DetailCloses,
                         ::testing::Values(CloseCase{"hide", "hide", "community_hidden_posts", ""},
                                           CloseCase{"block", "block", "community_blocks", "User blocked"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PostDetailPageTest, BlockWithoutAuthorIdClosesTheSheetOnly) {
    PostDetailPage* page = openPost();
    // A copy, so removing the author leaves the page's own state as it was. The post is present
    // because `openPost` waited for the load.
    CommunityPost anonymous = *page->cubit().state().post;
    anonymous.user.reset();
    // Actions that would fail loudly if the sheet called one.
    Sheets::setNextResult(QStringLiteral("block"));
    // The sheet is opened directly, since the page's own button would pass the post that has its
    // author. Waiting for the task makes sure the `block` answer has been dealt with before the
    // checks.
    awaitTask(DiscoveryOverlays::showMoreOptions(page, anonymous, PostActions{}, {}));
    settleEvents();
    EXPECT_TRUE(world.toastMessages().isEmpty());
    EXPECT_EQ(world.location(), QStringLiteral("/discovery/detail/") + post);
}

TEST_F(PostDetailPageTest, TheShareControlSharesThePostLinkAndTheCommentsControlOpensTheSheet) {
    PostDetailPage* page = openPost();
    auto* item = page->findChild<PostItem*>();
    // Meant for the share dialog. The comments control clicked later has no queued answer, so its
    // sheet stays open and can be found.
    Sheets::setNextResult(QStringLiteral("copy"));
    QTest::mouseClick(item->shareButton(), Qt::LeftButton, {}, item->shareButton()->rect().center());
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Check out this post: https://community.example/post/") + post);
    QTest::mouseClick(item->commentsButton(), Qt::LeftButton, {}, item->commentsButton()->rect().center());
    settleEvents();
    auto* sheet = world.root->findChild<CommentsSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Shows that the sheet's own cubit works on the post that was clicked.
    EXPECT_EQ(sheet->cubit().postId(), post);
    ZunoBottomSheet::of(sheet)->finish(false);
    settleEvents();
}

// A name, a post and a comment whose author wrote markup, even one that names /dev/zero as a picture,
// show as the characters written, and the page reads no file they name.
TEST_F(PostDetailPageTest, MarkupThatOthersWriteShowsAsWrittenAndReadsNothing) {
    OutsideMarkup markup;
    // The author's name lives in the profile row, so it is changed there. `sqlText` turns the
    // markup into an SQL literal, as quotes inside it would otherwise end the string early.
    world.community.backend.executeSql(
        QStringLiteral("update public.profiles set full_name = %1 where id = '%2'")
            .arg(CommunityWorld::sqlText(markup.text()), world.community.benId));
    // A second post is used because the fixture's own highlight is plain text.
    const QString shown =
        world.community.seedPost({.userId = world.community.benId, .highlight = markup.text()});
    world.community.seedComment(shown, world.community.benId, markup.text(), 1);
    PostDetailPage* page = openDetail(QStringLiteral("/discovery/detail/") + shown);
    ASSERT_NE(page, nullptr);
    // With exactly one comment on the page, the comment's name and content labels can only be the
    // seeded ones.
    ASSERT_EQ(page->findChildren<CommentItem*>().size(), 1);
    // The post's own words are drawn on its painting as the characters they are.
    markup.expectShownAsWritten(*world.root, {"postAuthorName", "commentAuthorName", "commentContent"});
    world.snapInBothThemes(QStringLiteral("post_detail_markup"), [] {});
}

// The comment bar and its send button lie whole inside the window.
void expectCommentBarWhole(const QWidget* root, const QWidget* view) {
    for (const char* name : {"commentBar", "commentSendButton"}) {
        const auto* part = view->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr) << name;
        // `mapTo` gives the part's corner in window coordinates, so `view` must lie inside `root`.
        // `contains` takes a whole rectangle, and one edge outside the window is enough to fail.
        EXPECT_TRUE(root->rect().contains(QRect(part->mapTo(root, QPoint(0, 0)), part->size()))) << name;
    }
}

// The page's centred message shows whole, every line of it within its label, and keeps clear of the
// window's sides.
void expectMessageWhole(const QWidget* view, const QString& text) {
    const auto* message = view->findChild<QLabel*>(QStringLiteral("postDetailMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), text);
    // `heightForWidth` is the height the wrapped text needs at the label's present width. A lower
    // label would cut off its last lines.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // The contents rectangle leaves out the label's own margins, so the distances below are
    // measured from the area that holds text.
    const QRect lines = message->contentsRect().translated(message->mapTo(view, QPoint(0, 0)));
    EXPECT_GE(lines.left(), 16);
    // `right()` is the last column inside a rectangle, hence the minus one: in a view 800 wide the
    // last column is 799, and text ending at column 783 leaves exactly 16.
    EXPECT_GE(view->width() - 1 - lines.right(), 16);
}

// The share dialog's title and subject show whole and readable on its panel, and each target's button
// lies inside the panel with its whole caption.
void expectShareDialogWhole(ZunoBottomSheet* sheet) {
    ASSERT_NE(sheet, nullptr);
    const QRect panel = sheet->panelGeometry();
    // Drawn once in the theme that is on at the time, then reused for both texts. Contrast is thus
    // measured on the pixels shown and not on the colours that were asked for.
    const QImage drawn = sheet->grab().toImage();
    for (const char* name : {"shareTitle", "shareSubject"}) {
        const auto* text = sheet->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr) << name;
        const QRect box(text->mapTo(sheet, QPoint(0, 0)), text->size());
        EXPECT_TRUE(panel.contains(box)) << name;
        EXPECT_GE(TextContrast::inBox(drawn, box), TextContrast::kLeast)
            << name << " is hard to read on the panel";
    }
    // Needed besides the panel check, because a shortened subject fits inside the panel too.
    EXPECT_FALSE(sheet->findChild<ElidedLabel*>(QStringLiteral("shareSubject"))->isElided());
    for (const ZunoButton* target : sheet->findChildren<ZunoButton*>()) {
        EXPECT_TRUE(panel.contains(QRect(target->mapTo(sheet, QPoint(0, 0)), target->size())))
            << target->objectName().toStdString();
        // The size hint is the width the caption asks for, so a narrower button would cut it.
        EXPECT_GE(target->width(), target->sizeHint().width()) << target->objectName().toStdString();
    }
}

// Takes one world through every state at each size, so the order matters. Each sheet is finished
// before the next opens, and the single failure is set right before the load that must use it up.
TEST_F(PostDetailPageTest, ShotsWithCommentsFailureNotFoundAndSharing) {
    world.community.seedComment(post, world.community.adaId, QStringLiteral("Mine"), 2);
    world.community.seedComment(post, world.community.benId, QStringLiteral("A reply from Ben"), 1);
    const std::pair<const char*, QSize> sizes[] = {{"desktop", {800, 1000}}, {"narrow", {480, 900}}};
    for (const auto& [name, size] : sizes) {
        world.root->resize(size);
        settleEvents();
        const QString prefix = QStringLiteral("post_detail_%1_").arg(QString::fromLatin1(name));
        PostDetailPage* page = openPost();
        world.snapInBothThemes(prefix + QStringLiteral("comments"), [&] {
            expectCommentBarWhole(world.root.get(), page);
            for (const CommentItem* item : page->findChildren<CommentItem*>()) {
                EXPECT_FALSE(item->nameLabel()->isElided());
            }
            const QList<PostTagsRow*> tagRows = page->findChildren<PostTagsRow*>();
            // Without this, a page that had no tag rows would pass the loop below with nothing
            // checked.
            EXPECT_FALSE(tagRows.isEmpty()) << "the header's chips and the post's tags show";
            for (const PostTagsRow* tags : tagRows) {
                EXPECT_FALSE(tags->isElided())
                    << qPrintable(tags->texts().join(u' ')) << " cut at " << tags->width();
            }
        });

        // The post's share control offers its link in the share dialog; the share picture goes through
        // the same dialog as a file.
        auto* item = page->findChild<PostItem*>();
        QTest::mouseClick(item->shareButton(), Qt::LeftButton, {}, item->shareButton()->rect().center());
        settleEvents();
        auto* sharing = world.find<ZunoBottomSheet>(QStringLiteral("shareSheet"));
        world.snapInBothThemes(prefix + QStringLiteral("share_text"),
                               [&] { expectShareDialogWhole(sharing); });
        // A fatal assertion inside the helper leaves only the helper, so the test needs its own
        // before it uses the pointer.
        ASSERT_NE(sharing, nullptr);
        sharing->finish(false);
        settleEvents();
        // Holds the picture and is removed at the end of the round, so it must outlive the share
        // task that is awaited below.
        QTemporaryDir folder;
        SocialShareService service(nullptr, QString::fromLatin1(SocialShareService::kAssetPath),
                                   folder.path());
        // The task is kept and not awaited here. It starts at once and opens the dialog, but
        // cannot finish until the dialog is answered, so waiting at this point would never return.
        QCoro::Task<SocialShareResult> picture = service.shareToSocialMedia(page);
        settleEvents();
        // Looked up again, since the earlier pointer belongs to the text dialog that has already
        // been finished.
        sharing = world.find<ZunoBottomSheet>(QStringLiteral("shareSheet"));
        world.snapInBothThemes(prefix + QStringLiteral("share_file"),
                               [&] { expectShareDialogWhole(sharing); });
        ASSERT_NE(sharing, nullptr);
        sharing->finish(false);
        EXPECT_FALSE(awaitTask(std::move(picture)).success);

        // Lasts for one request, the one made by the page opened next. The unknown id after it is
        // then read normally and gives "Post not found" rather than the load error.
        world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                         {.status = 500, .times = 1});
        page = openDetail(QStringLiteral("/discovery/detail/") + post);
        world.snapInBothThemes(prefix + QStringLiteral("failure"), [&] {
            expectMessageWhole(page, QStringLiteral("Error loading post"));
            expectNoCommentBar(page);
        });
        page = openDetail(QStringLiteral("/discovery/detail/00000000-0000-4000-8000-000000000000"));
        world.snapInBothThemes(prefix + QStringLiteral("unknown"),
                               [&] { expectMessageWhole(page, QStringLiteral("Post not found")); });

        // The content of a holder that has no post and no failure, as the page shows it before its read.
        auto unread = std::make_shared<PostDetailCubit>(post, world.repository);
        auto* view = new PostDetailView(unread, world.repository, world.root.get());
        // No layout places this view, so it is sized to the window by hand. It must be shown
        // explicitly, as a child added to a visible parent starts hidden, and raised above the
        // router's page.
        view->setGeometry(world.root->rect());
        view->show();
        view->raise();
        world.snapInBothThemes(prefix + QStringLiteral("not_found"), [&] {
            expectMessageWhole(view, QStringLiteral("Post not found"));
            expectNoCommentBar(view);
        });
        // Removed by hand although the window owns it, as it would otherwise cover the page in the
        // next round. It goes before its cubit is closed.
        delete view;
        unread->close();
    }
}

}  // namespace
