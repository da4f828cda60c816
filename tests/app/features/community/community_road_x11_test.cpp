// The community's road on the X server, with keys and clicks sent by another client through XTest: Ada
// publishes a post from the composer; Ben, on his own client against the same backend, finds it in the
// discovery feed, likes it and comments on it; Ada then sees the like and the comment on its detail page.

#include "features/community/logic/feed_cubit.h"
#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/pages/create_post_page.h"
#include "features/community/ui/pages/post_detail_page.h"
#include "features/community/ui/widgets/comment_item.h"
#include "features/community/ui/widgets/comments_sheet.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "features/discovery/page/discovery_page.h"
#include "features/discovery/widgets/discovery_content.h"
#include "features/discovery/widgets/post_list_view.h"
#include "features/discovery/widgets/prompts_discovery_content.h"
#include "features/home/widgets/empty_imagine_chat_state.h"
#include "features/home/widgets/featured_posts_strip.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/carousel.h"
#include "shared/widgets/zuno_bottom_sheet.h"

#include "app/features/community/community_pages_world.h"
#include "support/await_task.h"
#include "support/theme_screenshots.h"
#include "support/x11_activation.h"
#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"
#include "support/x11_typist.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Kept to small letters and blanks because type() sends it key by key. The tests also recognise
// the post by this text, in the feed and in the stored row's highlight, so it has to differ from
// the seeded "An older post".
constexpr char kPostText[] = "a lighthouse at dusk";
constexpr char kCommentText[] = "so calm";

// Holds the app world and the X client that drives it. The helpers send real pointer and key
// events, which reach the app some time after they were sent, so the tests wait for a condition
// (focus, a field's text, a cubit's status, a row count) before they take the next step. Pointers
// to pages and widgets belong to the window that is open now and end with it when startAs() opens
// another.
class CommunityRoadTest : public ::testing::Test {
protected:
    // The seeded post is an hour old, so a post made by a test sorts above it and becomes entry 0
    // of the feed. The ASSERT macros contain a return and cannot stand in a constructor;
    // activate() may use them, and GoogleTest skips the test body when a fatal failure was
    // recorded during construction.
    CommunityRoadTest() {
        // Gives the discovery tab a trending hashtag, so the end of its hashtag read can be waited for.
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("An older post"),
                                  .ageMinutes = 60,
                                  .hashtags = {QStringLiteral("sea")}});
        activate();
    }

    /// Starts the app's pages anew with `user`'s client behind the community repository, as a new start
    /// signed in as that user does: a new window, router and container over the same backend.
    void startAs(const std::shared_ptr<SupabaseCommunityRepository>& user) {
        // The old window goes before the container its pages were built on, and the new one opens
        // after the repository is registered again, so that the new pages find `user`'s client.
        world.closeWindow();
        // Blocks until the asynchronous reset is over; a registration made while it still ran
        // could be swept away with the old ones.
        QCoro::waitFor(serviceLocator().reset());
        world.repository = user;
        // The factory runs at the first request, not here, and reads world.repository at that
        // moment. The member therefore has to be set before openWindow() builds pages that may ask
        // for it.
        serviceLocator().registerLazySingleton<SupabaseCommunityRepository>(
            [this] { return world.repository; });
        world.openWindow();
        activate();
    }

    // X sends key events to the window that has the input focus, so this follows each opening of a
    // window. A failed ASSERT returns from this method alone: startAs() and its caller carry on,
    // with the failure recorded.
    void activate() {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(world.root.get()));
        world.root->activateWindow();
        // activateWindow() is just a request. This one asks again by the native window id, which
        // fits 32 bits on X, and the wait below confirms that the focus has arrived.
        requestX11Activation(static_cast<std::uint32_t>(world.root->winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(world.root.get()));
    }

    // Takes a function that finds the widget instead of the widget itself, because a feed update
    // may replace entries and a pointer fetched earlier need not be the one on screen.
    template <typename Find>
    void click(Find find) {
        clickWithPointer(typist, find);
    }

    /// A picture of the window after a step of the road, in the dark theme the app starts in.
    void snap(const QString& name) {
        // Lets pending layout and repaint work finish, so the picture shows the state the test has
        // just reached.
        settleEvents();
        TestScreenshots::save(world.root.get(), name);
    }

    /// Types `text` (small letters and blanks) into the focused widget.
    void type(const QString& text) {
        // Each character goes out as its own key. toLatin1() gives 0 for a character outside
        // Latin-1, so such text cannot be sent this way. Callers still wait for the field to hold
        // the full text, since settling events does not prove that the server has delivered the
        // last key.
        for (const QChar letter : text) {
            typist.typeLetter(letter.toLatin1());
        }
        settleEvents();
    }

    // Sends the release along with the press, so the key is not held down while later letters are
    // typed.
    void press(std::uint32_t keysym) {
        typist.key(keysym, true);
        typist.key(keysym, false);
        typist.sync();
        settleEvents();
    }

    /// Opens the discovery tab and waits until its feed and its hashtags are read.
    DiscoveryPage* openDiscovery() {
        // Success alone does not show that the hashtags are there, hence the second condition. It
        // can be met because the constructor seeds a post tagged "sea"; without such a post this
        // would wait in vain.
        return world.openDiscovery([](const FeedState& feed) {
            return feed.status == FeedStatus::success && !feed.availableHashtags.isEmpty();
        });
    }

    /// The entry of the feed's newest post.
    static PostItem* newestEntry(DiscoveryPage* page) {
        // Looks the entry up anew at each call, so the result fits the list as it stands. The
        // tests that use the entry itself check it for null first.
        return page->content()->content()->list()->itemAt(0);
    }

    /// Opens the comments sheet of the feed's newest post, types the comment into it and sends it.
    void sendCommentInSheet(DiscoveryPage* discovery, CommentsSheet*& sheet) {
        // The sheet comes back through a reference parameter because a function that uses ASSERT
        // must return void. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, as `sheet` may still
        // be null after a failure. The method ends with the click on the send button, so the
        // caller has to wait for the comment to appear.
        click([discovery] { return newestEntry(discovery)->commentsButton(); });
        // The assignment sits inside the condition: the search is repeated until it finds a sheet,
        // and the last result is left in `sheet`.
        ASSERT_TRUE(CommunityPagesWorld::waitFor(
            [&] { return (sheet = world.root->findChild<CommentsSheet*>()) != nullptr; }));
        // The post is loaded before the field is looked up and clicked, so that a late change of
        // the sheet's content does not fall into the typing.
        ASSERT_TRUE(CommunityPagesWorld::waitFor(
            [sheet] { return sheet->cubit().state().status == PostDetailStatus::success; }));
        settleEvents();
        auto* field = sheet->findChild<QPlainTextEdit*>(QStringLiteral("commentField"));
        click([field] { return field; });
        // Keys go to whichever widget has the focus; letters sent before the field has it would be
        // lost to it.
        ASSERT_TRUE(CommunityPagesWorld::waitFor([field] { return field->hasFocus(); }));
        type(QString::fromLatin1(kCommentText));
        ASSERT_TRUE(CommunityPagesWorld::waitFor(
            [field] { return field->toPlainText() == QLatin1String(kCommentText); }));
        click([sheet] { return sheet->findChild<QWidget*>(QStringLiteral("commentSendButton")); });
    }

    // A table name cannot be bound as an SQL parameter, so it is joined into the query; pass fixed
    // names. There is no where clause, so the number covers the rows of all users.
    qint64 rows(const QString& table) {
        return world.community.countRows(QStringLiteral("select count(*) from public.") + table);
    }

    // Declared before the typist, so the world is built first and is still there when the typist
    // is destroyed.
    CommunityPagesWorld world;
    Typist typist;
};

TEST_F(CommunityRoadTest, APublishedPostIsLikedAndCommentedByAnotherUserAndItsAuthorSeesBoth) {
    // Ada writes the post in the composer and posts it.
    openDiscovery();
    // Pushed on top of the discovery tab, so that leaving the composer leads back to /discovery.
    // The test takes that return as the sign that publishing is done.
    world.router->router().pushNamed(QStringLiteral("community_create"));
    settleEvents();
    auto* composer = world.find<CreatePostPage>(QStringLiteral("createPostPage"));
    ASSERT_NE(composer, nullptr);
    auto* text = composer->findChild<QPlainTextEdit*>(QStringLiteral("createPostText"));
    click([text] { return text; });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([text] { return text->hasFocus(); }));
    type(QString::fromLatin1(kPostText));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([text] {
        return text->toPlainText() == QLatin1String(kPostText);
    })) << text->toPlainText().toStdString();
    snap(QStringLiteral("community_road_1_written"));
    click([composer] { return composer->findChild<QPushButton*>(QStringLiteral("postButton")); });
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
    // Compares the whole list, so a second toast would fail here just as a missing one would.
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Post published successfully")});
    snap(QStringLiteral("community_road_2_published"));
    // Reads the row from the database instead of trusting the page. Its id is used below to
    // recognise the same post in Ben's feed, in the address of the detail page and in the attempt
    // to delete it.
    const QJsonArray stored = world.community.backend.selectRows(
        QStringLiteral("select id, user_id, published from public.community_posts where highlight = $1"),
        {QString::fromLatin1(kPostText)});
    ASSERT_EQ(stored.size(), 1);
    const QString postId = stored.first().toObject().value(u"id").toString();
    EXPECT_EQ(stored.first().toObject().value(u"user_id").toString(), world.community.adaId);
    EXPECT_TRUE(stored.first().toObject().value(u"published").toBool());

    // Ben finds it on top of his feed, likes it and comments on it in the sheet.
    startAs(world.community.benRepository);
    // Ada's window is gone by now, and `composer` and `text` with it; from here on the widgets
    // come from Ben's window.
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    PostItem* entry = newestEntry(discovery);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->post().id, postId);
    EXPECT_EQ(entry->post().highlight, QString::fromLatin1(kPostText));
    EXPECT_EQ(entry->post().user->id, world.community.adaId);
    EXPECT_FALSE(entry->reactionButton()->isLiked());
    // The feed publishes the like at once and the post as the backend read it back afterwards; the like
    // outlasts the read-back.
    int published = 0;
    // Connected before the click, so the first of the two changes is counted too.
    const QMetaObject::Connection counting =
        QObject::connect(&discovery->cubit(), &CubitBase::stateChanged, [&published] { ++published; });
    click([discovery] { return newestEntry(discovery)->reactionButton(); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return rows(QStringLiteral("community_likes")) == 1; }));
    // The like's row may exist before the feed has published the post as read back, so the row
    // count alone is not enough. The test is for at least two because further changes may follow.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&published] { return published >= 2; })) << published;
    // The handler writes to a local variable by reference, while the cubit lives on in the page;
    // it must not be called once that variable is gone.
    QObject::disconnect(counting);
    const CommunityPost& shown = discovery->cubit().state().posts.first();
    EXPECT_EQ(shown.id, postId);
    EXPECT_EQ(shown.isLiked, true) << "the entry keeps the like once the backend has answered";
    EXPECT_EQ(shown.likesCount, 1);
    settleEvents();
    // Fetched again because the two updates may have put another widget in the entry's place.
    entry = newestEntry(discovery);
    EXPECT_TRUE(entry->reactionButton()->isLiked());
    EXPECT_EQ(entry->reactionButton()->countText(), QStringLiteral("1"));
    snap(QStringLiteral("community_road_3_liked"));

    CommentsSheet* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(sendCommentInSheet(discovery, sheet));
    // The helper kept its field to itself, so it is looked up here again to check that sending has
    // emptied it.
    auto* field = sheet->findChild<QPlainTextEdit*>(QStringLiteral("commentField"));
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([sheet] { return sheet->findChildren<CommentItem*>().size() == 1; }));
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_EQ(rows(QStringLiteral("community_comments")), 1);
    snap(QStringLiteral("community_road_4_commented"));
    // Dismisses the sheet before startAs() closes the window under it. `sheet` and `field` are not
    // used after this.
    ZunoBottomSheet::of(sheet)->finish(false);
    settleEvents();

    // Ada's feed counts the like and the comment; on the detail page she reads Ben's comment, which she
    // cannot delete.
    startAs(world.community.adaRepository);
    // Both `discovery` and `entry` still point into Ben's closed window until they are assigned
    // anew.
    discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    entry = newestEntry(discovery);
    ASSERT_NE(entry, nullptr);
    // The counts are the same for all who look at the post, while isLiked belongs to the viewer:
    // Ada sees one like and yet an empty heart.
    EXPECT_EQ(entry->post().likesCount, 1);
    EXPECT_EQ(entry->post().commentsCount, 1);
    EXPECT_FALSE(entry->reactionButton()->isLiked()) << "the like is Ben's";
    click([discovery] { return newestEntry(discovery)->card(); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [&] { return world.location() == QStringLiteral("/discovery/detail/") + postId; }));
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [detail] { return detail->cubit().state().status == PostDetailStatus::success; }));
    settleEvents();
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("commentsHeading"))->text(),
              QStringLiteral("Comments (1)"));
    EXPECT_EQ(detail->findChild<PostItem*>()->reactionButton()->countText(), QStringLiteral("1"));
    const QList<CommentItem*> comments = detail->findChildren<CommentItem*>();
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments.first()->comment().content, QString::fromLatin1(kCommentText));
    EXPECT_EQ(comments.first()->comment().user->id, world.community.benId);
    // A null pointer means that the comment has no delete control at all, not that one is hidden.
    EXPECT_EQ(comments.first()->deleteButton(), nullptr);
    snap(QStringLiteral("community_road_5_seen_by_author"));

    // Ben's client cannot take Ada's post down.
    EXPECT_ANY_THROW(awaitTask(world.community.benRepository->deletePost(postId)));
    // The exception shows that the call was refused; the count shows that the row is still there
    // as well. The id travels as text, hence the cast to uuid.
    EXPECT_EQ(
        world.community.countRows(
            QStringLiteral("select count(*) from public.community_posts where id = $1::uuid"), {postId}),
        1);
}

// Ben presses the comments control of a post just as his like of it comes back from the backend: the
// answer reaches the entry while the button is down, and the sheet opens on the release all the same.
TEST_F(CommunityRoadTest, AClickOnAnEntryLandsWhileItsLikeIsReadBack) {
    // Seeded without an age, it stands above the hour-old post and is the feed's newest entry, as
    // the assertions below confirm.
    world.community.seedPost({.userId = world.community.adaId, .highlight = QString::fromLatin1(kPostText)});
    startAs(world.community.benRepository);
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    ASSERT_NE(newestEntry(discovery), nullptr);
    const QString postId = newestEntry(discovery)->post().id.value_or(QString());
    ASSERT_EQ(newestEntry(discovery)->post().highlight, QString::fromLatin1(kPostText));

    PointerTarget comments;
    // Press and release are sent one by one here instead of through click(), so that the feed's
    // update can be placed between them.
    ASSERT_NO_FATAL_FAILURE(movePointerOnto(
        typist, [discovery] { return newestEntry(discovery)->commentsButton(); }, comments));
    // Set on the button before the press, so that it sees both halves of the click. Qt counts a
    // click when press and release reach the same button; an update that put a new button in its
    // place would lose it.
    ClickWatch watch(comments.widget);
    typist.leftButton(true);
    // The like must not start before the button is down, or the update could be over before the
    // press and the test would prove nothing.
    ASSERT_NO_FATAL_FAILURE(waitForThePress(typist, watch));

    // The like as the entry's heart sends it: the feed shows it at once, then the post as read back.
    int published = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&discovery->cubit(), &CubitBase::stateChanged, [&published] { ++published; });
    // Called on the cubit because the pointer is busy holding the comments control. The task is
    // started and kept, not awaited, so the test can watch the updates it causes while the button
    // stays down.
    QCoro::Task<> liking = discovery->cubit().toggleReaction(postId);
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&published] { return published >= 2; })) << published;
    QObject::disconnect(counting);
    settleEvents();
    const CommunityPost& shown = newestEntry(discovery)->post();
    EXPECT_EQ(shown.isLiked, true);
    ASSERT_TRUE(shown.comments.has_value()) << "the read-back is the post with its comments";

    // Both updates have reached the entry by now; the release completes a click that began before
    // them.
    typist.leftButton(false);
    ASSERT_NO_FATAL_FAILURE(waitForTheRelease(watch));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] {
        return world.root->findChild<CommentsSheet*>() != nullptr;
    })) << "the click on the comments control was lost";
    // Waits for the like to finish, so that an error in it comes out here and the row count below
    // is final.
    awaitTask(std::move(liking));
    EXPECT_EQ(rows(QStringLiteral("community_likes")), 1);
}

// A user new to the backend (added after the schema, as a first sign-up adds one) comments on a post in
// the sheet right after signing in, before any profile write of the app.
TEST_F(CommunityRoadTest, ANewUserCommentsRightAfterSigningIn) {
    // A fixed id lets the count further down pick out this user's comments.
    const QString cleoId = QStringLiteral("c0c0c0c0-0000-4000-8000-00000000000c");
    // The full_name in the metadata is the name expected at the end as the comment author's
    // displayName; no other step of the test supplies it.
    world.community.backend.executeSql(
        QStringLiteral("insert into auth.users (id, email, raw_user_meta_data) values ('%1', "
                       "'cleo@example.test', '{\"full_name\": \"Cleo Park\"}')")
            .arg(cleoId));
    BackendClient cleo(world.community.config());
    // The session is opened on `cleo` itself, before the repository built on that client is put
    // behind the pages.
    const BackendResult<BackendSession> session = signInWithCode(world.community.backend, cleo, cleoId);
    ASSERT_TRUE(session.isOk()) << session.error().toString().toStdString();
    world.community.seedPost({.userId = world.community.adaId, .highlight = QString::fromLatin1(kPostText)});
    startAs(std::make_shared<SupabaseCommunityRepository>(&cleo));

    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    ASSERT_NE(newestEntry(discovery), nullptr);
    CommentsSheet* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(sendCommentInSheet(discovery, sheet));
    // Kept in a variable and checked with EXPECT, so that a missing comment does not end the test:
    // the stored rows and the toasts are still examined and help to tell a failed write from a
    // failed display.
    const bool shown =
        CommunityPagesWorld::waitFor([sheet] { return sheet->findChildren<CommentItem*>().size() == 1; });
    EXPECT_TRUE(shown) << "the comment is not in the sheet; toasts: "
                       << world.toastMessages().join(u'|').toStdString();
    EXPECT_EQ(world.community.countRows(
                  QStringLiteral("select count(*) from public.community_comments where user_id = $1::uuid"),
                  {cleoId}),
              1);
    // Whatever the app tells the user, it must not pass on the database's own wording.
    for (const QString& toast : world.toastMessages()) {
        EXPECT_FALSE(toast.contains(u"database") || toast.contains(u"violates")) << toast.toStdString();
    }
    // Without this guard first() would be called on an empty list when the comment did not appear.
    if (shown) {
        const std::optional<CommunityUser>& author =
            sheet->findChildren<CommentItem*>().first()->comment().user;
        ASSERT_TRUE(author);
        EXPECT_EQ(author->displayName, QStringLiteral("Cleo Park")) << "the profile takes the sign-in's name";
    }
    snap(QStringLiteral("community_road_new_user_commented"));
}

TEST_F(CommunityRoadTest, TheUsersOwnPostsOfferNoReportHideOrBlock) {
    world.community.seedPost({.userId = world.community.adaId, .highlight = QStringLiteral("Ada's own")});
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    PostListView* list = discovery->content()->content()->list();
    // The fixture's older post by Ben and Ada's new one: index 0 is hers, index 1 his. Ada is the
    // user the world opens with.
    ASSERT_EQ(list->posts().size(), 2);
    ASSERT_EQ(list->posts().first().user->id, world.community.adaId);
    // The two checks belong together. A button hidden on all posts would pass the first one and
    // fail the second.
    EXPECT_FALSE(list->itemAt(0)->header()->moreOptionsButton()->isVisible()) << "her own post";
    EXPECT_TRUE(list->itemAt(1)->header()->moreOptionsButton()->isVisible()) << "Ben's post";
    snap(QStringLiteral("community_road_own_post_in_feed"));

    click([list] { return list->itemAt(0)->card(); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [this] { return world.location().startsWith(QStringLiteral("/discovery/detail/")); }));
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    // Waits for the entry itself, because the header is reached through it right after.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([detail] { return detail->findChild<PostItem*>() != nullptr; }));
    settleEvents();
    EXPECT_FALSE(detail->findChild<PostItem*>()->header()->moreOptionsButton()->isVisible());
    snap(QStringLiteral("community_road_own_post_page"));
}

TEST_F(CommunityRoadTest, ThePostPageRefusesACommentOfBlanksAsTheSheetDoes) {
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    click([discovery] { return newestEntry(discovery)->card(); });
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [detail] { return detail->cubit().state().status == PostDetailStatus::success; }));
    // The field on the page is a QLineEdit, while the one in the sheet is a QPlainTextEdit under
    // the same object name, so the type given to findChild() matters.
    auto* field = detail->findChild<QLineEdit*>(QStringLiteral("commentField"));
    click([field] { return field; });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([field] { return field->hasFocus(); }));
    type(QStringLiteral("   "));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([field] { return field->text() == QStringLiteral("   "); }));
    // Both ways of sending are tried on the blanks, first Return and then the button.
    press(Keysym::kReturn);
    click([detail] { return detail->findChild<QWidget*>(QStringLiteral("commentSendButton")); });
    EXPECT_EQ(field->text(), QStringLiteral("   ")) << "the field keeps what was refused";

    // What follows the blanks is sent, so a blank comment sent before it would be stored first.
    click([field] { return field; });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([field] { return field->hasFocus(); }));
    // The click may have put the cursor anywhere among the blanks. End moves it behind them, so
    // "ok" gives three blanks and "ok"; typed at the start it would give "ok" and three blanks.
    typist.key(Keysym::kEnd, true);
    typist.key(Keysym::kEnd, false);
    type(QStringLiteral("ok"));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([field] { return field->text() == QStringLiteral("   ok"); }));
    press(Keysym::kReturn);
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([detail] { return detail->findChildren<CommentItem*>().size() == 1; }));
    const QJsonArray stored =
        world.community.backend.selectRows(QStringLiteral("select content from public.community_comments"));
    // One row proves the refusal: had the blanks been sent earlier, there would be two. The
    // content also shows that the blanks in front of real text are stored as typed.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value(u"content").toString(), QStringLiteral("   ok"));
    snap(QStringLiteral("community_road_blank_comment_refused"));
}

TEST_F(CommunityRoadTest, APostSharedFromAChatShowsWhatItsAuthorWrote) {
    openDiscovery();
    CommunityPost chat;
    // Only the chat's own fields are filled in and highlight stays unset, so the text the composer
    // starts with has to come from the prompt.
    chat.userPrompt = QStringLiteral("Name three rivers");
    chat.aiResponse = QStringLiteral("The Nile, the Amazon and the Danube.");
    chat.modelName = QStringLiteral("GPT-5 Mini");
    chat.mode = ChatMode::ask;
    world.router->router().pushNamed(QStringLiteral("community_create"), {}, {}, chat.toJson());
    settleEvents();
    auto* composer = world.find<CreatePostPage>(QStringLiteral("createPostPage"));
    ASSERT_NE(composer, nullptr);
    auto* text = composer->findChild<QPlainTextEdit*>(QStringLiteral("createPostText"));
    ASSERT_EQ(text->toPlainText(), *chat.userPrompt) << "the composer starts from the chat's prompt";
    click([text] { return text; });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([text] { return text->hasFocus(); }));
    // Ctrl+A selects the prefilled prompt, so the first letter typed replaces it; otherwise the
    // text would be mixed with "Name three rivers".
    typist.chord(Keysym::kControlL, 'a');
    type(QString::fromLatin1(kPostText));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([text] {
        return text->toPlainText() == QLatin1String(kPostText);
    })) << text->toPlainText().toStdString();
    click([composer] { return composer->findChild<QPushButton*>(QStringLiteral("postButton")); });
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));

    startAs(world.community.benRepository);
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    PostItem* entry = newestEntry(discovery);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->post().userPrompt, chat.userPrompt) << "the post keeps the chat it shares";
    // The cast gives null if the block is not a plain label, which the next line reports before
    // its text is read.
    auto* shown = qobject_cast<QLabel*>(entry->card()->promptBlock());
    ASSERT_NE(shown, nullptr);
    // The post carries two texts, the chat's prompt and what Ada typed over it. The card must show
    // hers although userPrompt is still set.
    EXPECT_EQ(shown->text(), QString::fromLatin1(kPostText));
    snap(QStringLiteral("community_road_shared_chat_in_feed"));

    click([discovery] { return newestEntry(discovery)->card(); });
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(CommunityPagesWorld::waitFor([detail] { return detail->findChild<PostItem*>() != nullptr; }));
    shown = qobject_cast<QLabel*>(detail->findChild<PostItem*>()->card()->promptBlock());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QString::fromLatin1(kPostText));
}

TEST_F(CommunityRoadTest, BlockingAnAuthorOnAPostsPageEmptiesTheFeedOfTheirPostsAtOnce) {
    world.community.seedPost(
        {.userId = world.community.adaId, .highlight = QStringLiteral("Ada's first"), .ageMinutes = 2});
    world.community.seedPost(
        {.userId = world.community.adaId, .highlight = QStringLiteral("Ada's second"), .ageMinutes = 3});
    startAs(world.community.benRepository);
    DiscoveryPage* discovery = openDiscovery();
    ASSERT_NE(discovery, nullptr);
    // Ages of 2, 3 and 60 minutes give the order Ada, Ada, Ben, so the entry opened below is one
    // of hers and a single post should remain.
    ASSERT_EQ(discovery->cubit().state().posts.size(), 3);
    ASSERT_EQ(newestEntry(discovery)->post().user->id, world.community.adaId);

    click([discovery] { return newestEntry(discovery)->card(); });
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(CommunityPagesWorld::waitFor([detail] { return detail->findChild<PostItem*>() != nullptr; }));
    click([detail] { return detail->findChild<PostItem*>()->header()->moreOptionsButton(); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [this] { return world.find<QWidget>(QStringLiteral("moreOptions_block")) != nullptr; }));
    click([this] { return world.find<QWidget>(QStringLiteral("moreOptions_block")); });
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([this] { return world.location() == QStringLiteral("/discovery"); }));
    settleEvents();
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("User blocked")});
    QStringList left;
    // Reads the same discovery page that was opened before the block; it stayed under the detail
    // page in the same window. The test asks for no reload, so the list must have dropped the
    // posts by itself.
    for (const CommunityPost& post : discovery->content()->content()->list()->posts()) {
        left.append(post.highlight.value_or(QString()));
    }
    EXPECT_EQ(left, QStringList{QStringLiteral("An older post")}) << "Ada's posts are gone from the list";
    snap(QStringLiteral("community_road_blocked_author_gone"));
}

// The empty Imagine chat's featured row under a real wheel: an upright turn scrolls the chat's page
// wherever the pointer is, over a card as over the row's empty end, and only a sideways turn moves the
// row.
class FeaturedRowWheelTest : public ::testing::TestWithParam<int> {};

// The parameter is the window's width. The chat state gets a window of its own here, with the
// world supplying the backend and the posts.
TEST_P(FeaturedRowWheelTest, AnUprightTurnScrollsThePageAndASidewaysOneTheRow) {
    CommunityPagesWorld world;
    for (int n = 0; n < 2; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Featured %1").arg(n),
                                  .ageMinutes = n,
                                  .image = world.placeholderUrl()});
    }
    QWidget window;
    auto* theme = new ThemeScope(&window, ZunoTheme::darkThemeData());
    new LocalizationScope(&window);
    auto* page = new QScrollArea(&window);
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() makes the scroll area its owner.
    page->setWidget(new EmptyImagineChatState(nullptr));
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(GetParam(), 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* strip = window.findChild<FeaturedPostsStrip*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(CommunityPagesWorld::waitFor([strip] { return strip->cards().size() == 2; }));
    // Scrolls down to the row so that the pointer can reach it; setValue() keeps the result within
    // the bar's range.
    page->verticalScrollBar()->setValue(strip->y() - 40);
    settleEvents();
    Typist typist;
    QScrollBar* pageBar = page->verticalScrollBar();
    QScrollBar* rowBar = strip->carousel()->horizontalScrollBar();
    // Moves the pointer to a point of `over` and turns the wheel by one X button click: by X
    // convention 4 is up, 5 down and 7 to the right. A failed ASSERT in here leaves just the
    // lambda.
    const auto turnAt = [&](QWidget* over, QPoint at, std::uint8_t button) {
        const QPoint inWindow = over->mapTo(&window, at);
        typist.movePointer(static_cast<xcb_window_t>(window.winId()), inWindow.x(), inWindow.y());
        // The wheel event goes to the widget under the pointer, so Qt must have noticed the move
        // first.
        ASSERT_TRUE(QTest::qWaitFor([over] { return over->underMouse(); }, 5000));
        typist.wheel(button);
        // A fixed wait, since some turns are expected to leave a bar where it is and there is no
        // change to wait for.
        QTest::qWait(50);
        settleEvents();
    };
    QWidget* view = strip->carousel()->viewport();
    QList<QPoint> spots{strip->cards().first()->geometry().center()};
    // Adds the middle of the empty end when more than 60 pixels are free behind the last card.
    // With a view 760 wide and a card ending at 500, 500 is below 700 and the spot is at x = 630.
    // In a row that fills its view the card is the one spot.
    if (const int end = strip->cards().last()->geometry().right(); end < view->width() - 60) {
        spots.append(QPoint((end + view->width()) / 2, view->height() / 2));
    }
    for (const QPoint& spot : spots) {
        // One step down and one step up have to cancel out, so each spot starts from the same
        // scroll position.
        const int before = pageBar->value();
        turnAt(view, spot, 5);
        EXPECT_GT(pageBar->value(), before) << "down over " << spot.x() << "," << spot.y();
        EXPECT_EQ(rowBar->value(), 0) << "an upright turn leaves the row";
        turnAt(view, spot, 4);
        EXPECT_EQ(pageBar->value(), before) << "and back up";
    }
    snapInBothThemes(&window, theme, QStringLiteral("featured_row_wheel_%1").arg(GetParam()), [] {});
    // At some widths the cards may all fit, the bar's maximum is then 0 and a sideways turn has
    // nothing to move.
    if (rowBar->maximum() > 0) {
        const int scrolled = pageBar->value();
        turnAt(view, spots.first(), 7);
        EXPECT_GT(rowBar->value(), 0) << "a sideways turn moves the row";
        EXPECT_EQ(pageBar->value(), scrolled) << "and leaves the page";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FeaturedRowWheelTest, ::testing::Values(800, 480),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
