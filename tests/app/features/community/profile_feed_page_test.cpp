// The profile feed on its route against the local backend.

#include "features/account/page/profile_feed_page.h"
#include "features/community/logic/feed_cubit.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "shared/widgets/zuno_header.h"

#include "app/features/community/community_pages_world.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Pushes the profile feed on top of `/discovery` and checks its title, posts, messages and layout
// under different filters. `openFeed` first returns to `/discovery`, so a test that opens several
// feeds starts each from the same place. It passes `extra` to the route and returns after loading
// has ended, or gives null with a recorded failure. `shownHighlights` and `feedMessage` then read
// the widgets rather than the state. Posts and load faults must therefore be in place before the
// call. The filter test alone needs no page.
ProfileFeedPage* openFeed(CommunityPagesWorld& world, const QVariant& extra = {}) {
    world.router->router().go(QStringLiteral("/discovery"));
    settleEvents();
    world.router->router().pushNamed(QStringLiteral("profileFeed"), {}, {}, extra);
    settleEvents();
    QWidget* top = world.router->router().currentPage();
    // The router's current widget may be the feed or something that holds it. `findChild` skips
    // the widget it is called on, so the cast has to be tried first.
    auto* page = top ? (qobject_cast<ProfileFeedPage*>(top) ? qobject_cast<ProfileFeedPage*>(top)
                                                            : top->findChild<ProfileFeedPage*>())
                     : nullptr;
    EXPECT_NE(page, nullptr);
    if (page) {
        EXPECT_TRUE(CommunityPagesWorld::waitFor(
            [page] { return page->cubit().state().status != FeedStatus::loading; }));
        settleEvents();
    }
    return page;
}

// Gives the highlights in the order in which the post widgets sit among their parent's children,
// which lets tests compare the sorting. A post with no highlight still adds an entry, so the
// length is the number of posts shown.
QStringList shownHighlights(const ProfileFeedPage* page) {
    QStringList shown;
    for (const PostItem* item : page->findChildren<PostItem*>()) {
        shown.append(item->post().highlight.value_or(QString()));
    }
    return shown;
}

// A missing label yields a text that no expected message equals, so the comparison fails readably
// and no null pointer is used.
QString feedMessage(const ProfileFeedPage* page) {
    const auto* label = page->findChild<QLabel*>(QStringLiteral("profileFeedMessage"));
    return label ? label->text() : QStringLiteral("(none)");
}

TEST(ProfileFeedPage, WithoutAnExtraItIsTheFeedOfEveryone) {
    CommunityPagesWorld world;
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Ben's"), .ageMinutes = 1});
    world.community.seedPost(
        {.userId = world.community.adaId, .highlight = QStringLiteral("Ada's"), .ageMinutes = 2});
    ProfileFeedPage* page = openFeed(world);
    EXPECT_EQ(page->findChild<ZunoHeader*>()->titleLabel()->text(), QStringLiteral("Feed"));
    EXPECT_EQ(unannouncedScrollAreas(page), QStringList()) << "the posts' controls take the focus";
    // With no user in the filter both authors appear, and Ben's post of one minute ago comes
    // before Ada's of two minutes ago.
    EXPECT_EQ(shownHighlights(page), (QStringList{QStringLiteral("Ben's"), QStringLiteral("Ada's")}));
}

TEST(ProfileFeedPage, AnAuthorWithTwelvePostsShowsTheTenNewest) {
    CommunityPagesWorld world;
    for (int i = 0; i < 12; ++i) {
        // The index doubles as the age in minutes, so `Ben 0` is the newest and `Ben 11` the
        // oldest. Ten are shown, `Ben 0` to `Ben 9`, which leaves out `Ben 10` and `Ben 11`.
        world.community.seedPost(
            {.userId = world.community.benId, .highlight = QStringLiteral("Ben %1").arg(i), .ageMinutes = i});
    }
    // A post by somebody else, which would show up in the list if the user filter were not
    // applied.
    world.community.seedPost({.userId = world.community.adaId, .highlight = QStringLiteral("Ada's")});
    ProfileFeedPage* page = openFeed(world, QVariantMap{{"title", "Ben"}, {"userId", world.community.benId}});
    const QStringList shown = shownHighlights(page);
    // Fatal, because `first()` and `last()` may not be called on an empty list.
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown.first(), QStringLiteral("Ben 0"));
    EXPECT_EQ(shown.last(), QStringLiteral("Ben 9"));
    EXPECT_EQ(page->findChild<ZunoHeader*>()->titleLabel()->text(), QStringLiteral("Ben"));
}

TEST(ProfileFeedPage, BookmarksShowNoPostsFound) {
    CommunityPagesWorld world;
    // One post exists but nobody has bookmarked it, so the empty list comes from the filter and
    // not from an empty backend.
    world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Ben's")});
    ProfileFeedPage* page = openFeed(world, QVariantMap{{"onlyBookmarked", true}});
    EXPECT_TRUE(shownHighlights(page).isEmpty());
    // Tells an empty result from a failed load, which would show no posts either but has a
    // different message.
    EXPECT_EQ(feedMessage(page), QStringLiteral("No posts found"));
}

TEST(ProfileFeedPage, AFailedLoadSaysSoInPlainWords) {
    CommunityPagesWorld world;
    world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                     {.status = 500});
    ProfileFeedPage* page = openFeed(world);
    EXPECT_EQ(feedMessage(page), QStringLiteral("Something went wrong, please try again"));
}

TEST(ProfileFeedPage, ALikeRollsBackWhenItFails) {
    CommunityPagesWorld world;
    world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Ben's")});
    ProfileFeedPage* page = openFeed(world);
    // Set after the feed has loaded and only for storing likes, so there is a post to click and
    // just the like fails.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_likes"),
                                     {.status = 500});
    ReactionButton* like = page->findChild<PostItem*>()->reactionButton();
    QTest::mouseClick(like, Qt::LeftButton, {}, like->rect().center());
    settleEvents();
    // `isLiked` is false before the click as well, so that condition alone could pass too early.
    // Requiring a request to the likes table makes sure the attempt was really made and then
    // undone.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] {
        return page->cubit().state().posts.first().isLiked == false &&
               world.community.requestsTo(QStringLiteral("community_likes")).size() >= 1;
    }));
    settleEvents();
    // The post widget is looked up again, as the one clicked may have been replaced when the state
    // changed. An absent count is taken as zero.
    EXPECT_EQ(page->findChild<PostItem*>()->post().likesCount.value_or(0), 0);
}

// Keys that are missing fall back one by one: the second map holds only `onlyLiked`, so the title
// becomes `Feed` and the user stays unset.
TEST(ProfileFeedPage, TheExtraMapFillsTheFilter) {
    const ProfileFeedPage::Filter recipes = ProfileFeedPage::Filter::fromExtra(
        QVariantMap{{"title", "My recipes"}, {"userId", "u1"}, {"mode", "mix"}});
    EXPECT_EQ(recipes.title, QStringLiteral("My recipes"));
    EXPECT_EQ(recipes.userId, QStringLiteral("u1"));
    EXPECT_EQ(recipes.mode, QStringLiteral("mix"));
    EXPECT_FALSE(recipes.onlyLiked);
    const ProfileFeedPage::Filter liked =
        ProfileFeedPage::Filter::fromExtra(QVariantMap{{"onlyLiked", true}});
    EXPECT_EQ(liked.title, QStringLiteral("Feed"));
    EXPECT_EQ(liked.userId, std::nullopt);
    EXPECT_TRUE(liked.onlyLiked);
}

// The list shows its scroll bar only while there is something to scroll to, as the other lists do.
void expectScrollBarOnlyWhenNeeded(const ProfileFeedPage* page) {
    const auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("profileFeedScroll"));
    ASSERT_NE(scroll, nullptr);
    const QScrollBar* bar = scroll->verticalScrollBar();
    // A maximum of zero means that the content fits and there is nowhere to scroll. Comparing the
    // two sides catches both a bar with nothing to scroll and a missing bar.
    EXPECT_EQ(bar->isVisible(), bar->maximum() > 0) << "range up to " << bar->maximum();
}

TEST(ProfileFeedPage, ShotsFullEmptyAndFailed) {
    const std::pair<const char*, QSize> sizes[] = {{"desktop", {800, 1000}}, {"narrow", {480, 900}}};
    for (const auto& [name, size] : sizes) {
        // A new world per size, so the window is created at that size and the posts and faults of
        // the other round are gone.
        CommunityPagesWorld world(size);
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("A robot in the rain"),
                                  .ageMinutes = 1});
        world.community.seedPost(
            {.userId = world.community.benId, .highlight = QStringLiteral("Second"), .ageMinutes = 2});
        const QString prefix = QStringLiteral("profile_feed_%1_").arg(QString::fromLatin1(name));
        const ProfileFeedPage* full =
            openFeed(world, QVariantMap{{"title", "My posts"}, {"userId", world.community.benId}});
        world.snapInBothThemes(prefix + QStringLiteral("full"), [&] {
            const QLabel* title = world.find<ZunoHeader>(QStringLiteral("profileFeedHeader"))->titleLabel();
            // The advance is the width of the whole title in its font, so a narrower label would
            // cut it.
            EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
            expectScrollBarOnlyWhenNeeded(full);
        });
        // The earlier feed is not used past this point, since going back to `/discovery` may take
        // it down. Nobody has liked a post in this world, so this feed is empty.
        const ProfileFeedPage* empty =
            openFeed(world, QVariantMap{{"title", "Posts I like"}, {"onlyLiked", true}});
        world.snapInBothThemes(prefix + QStringLiteral("empty"),
                               [&] { expectScrollBarOnlyWhenNeeded(empty); });
        world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                         {.status = 500, .times = 1});
        const ProfileFeedPage* failed = openFeed(world);
        world.snapInBothThemes(prefix + QStringLiteral("failed"),
                               [&] { expectScrollBarOnlyWhenNeeded(failed); });
    }
}

}  // namespace
