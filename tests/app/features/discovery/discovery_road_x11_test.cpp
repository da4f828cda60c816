// The discovery tab on the X server against the local backend, with keys and clicks sent by another client
// through XTest: a search whose results fit one page, F5 right after coming back from a post, and the
// share control with and without the community site's address.

#include "features/community/logic/feed_cubit.h"
#include "features/community/ui/pages/post_detail_page.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/discovery/page/discovery_page.h"
#include "features/discovery/widgets/discovery_content.h"
#include "features/discovery/widgets/discovery_grid_view.h"
#include "features/discovery/widgets/post_list_view.h"
#include "features/discovery/widgets/prompts_discovery_content.h"
#include "shared/services/sheets.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/community/community_pages_world.h"
#include "support/x11_activation.h"
#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"
#include "support/x11_typist.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Gives each test a window of its own, active on the X server before the body runs. Input arrives
// as X events some time after it is sent, so the tests wait for the effect of one input before
// sending the next.
class DiscoveryRoadTest : public ::testing::Test {
protected:
    // The checks sit in a separate void method because ASSERT macros return from the function they
    // stand in, which a constructor does not allow. A fatal failure here keeps the test body from
    // running.
    DiscoveryRoadTest() { activate(); }

    // Waits for the window to be exposed, asks for activation and then waits until it is active,
    // since keys sent through XTest go to whichever window holds the focus.
    void activate() {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(world.root.get()));
        world.root->activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(world.root->winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(world.root.get()));
    }

    /// Starts the pages anew under the deployment's values plus `siteUrl` as the community site's address
    /// (none when empty), as a start with that configuration does.
    void restartWithSite(const QString& siteUrl) {
        // The old window goes before the new values are set and the new one opens after them, so
        // its pages are built under `siteUrl`. Pointers into the earlier pages must be looked up
        // again afterwards.
        world.closeWindow();
        world.configure(siteUrl);
        world.openWindow();
        activate();
    }

    template <typename Find>
    void click(Find find) {
        clickWithPointer(typist, find);
    }

    // Sends the letters one by one as Latin-1 and settles the events once, after the last. A
    // character outside Latin-1 would become 0, so `text` must stay within it.
    void type(const QString& text) {
        for (const QChar letter : text) {
            typist.typeLetter(letter.toLatin1());
        }
        settleEvents();
    }

    // Sends the release along with the press; without it the server would take the key as still
    // held and could repeat it.
    void press(std::uint32_t keysym) {
        typist.key(keysym, true);
        typist.key(keysym, false);
        typist.sync();
        settleEvents();
    }

    void snap(const QString& name) {
        settleEvents();
        TestScreenshots::save(world.root.get(), name);
    }

    /// Opens the discovery tab and waits until its first page is read.
    DiscoveryPage* openDiscovery() {
        return world.openDiscovery([](const FeedState& feed) { return feed.status == FeedStatus::success; });
    }

    static PromptsDiscoveryContent* contentOf(DiscoveryPage* page) { return page->content()->content(); }

    // Counts the recorded GET requests for posts, leaving out those that select just the hashtags.
    // One read of the feed and one with select=hashtags give 1.
    int feedReads() const {
        int reads = 0;
        for (const RecordedRequest& request : world.community.requestsTo(QStringLiteral("community_posts"))) {
            reads += request.method == QLatin1String("GET") &&
                     request.query.value(QStringLiteral("select")) != "hashtags";
        }
        return reads;
    }

    CommunityPagesWorld world;
    Typist typist;
};

TEST_F(DiscoveryRoadTest, ASearchThatFitsOnePageEndsTheGridWithoutASpinner) {
    for (int n = 0; n < 4; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("A cat, number %1").arg(n),
                                  .ageMinutes = n,
                                  .image = world.placeholderUrl()});
    }
    // Lacks the query text, so a search that ignored the query would have five posts to find
    // instead of four.
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("A dog"), .ageMinutes = 9});
    DiscoveryPage* page = openDiscovery();
    ASSERT_NE(page, nullptr);
    PromptsDiscoveryContent* content = contentOf(page);

    click([this] { return world.find<QWidget>(QStringLiteral("discoverySearchButton")); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor([content] { return content->isSearchMode(); }));
    click([content] { return content->searchField(); });
    // Typed letters go to the focused widget, so the field must have the focus before the first
    // one is sent.
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([content] { return content->searchField()->editor()->hasFocus(); }));
    type(QStringLiteral("cat"));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([content] {
        return content->searchField()->text() == QStringLiteral("cat");
    })) << content->searchField()->text().toStdString();
    // Drops the reads made by opening the tab, so that feedReads() below counts from the search
    // on.
    world.community.backend.clearRequests();
    press(Keysym::kReturn);
    // The status is already success from the tab's first load, so the query is checked with it;
    // otherwise the wait could end before the search began.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([page] {
        return page->cubit().state().searchQuery == QStringLiteral("cat") &&
               page->cubit().state().status == FeedStatus::success;
    }));
    settleEvents();

    DiscoveryGridView* grid = content->grid();
    EXPECT_EQ(grid->cellCount(), 4) << "the four cats and no progress cell";
    auto* progress = grid->findChild<ZunoLoading*>(QStringLiteral("gridProgressCell"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible()) << "the spinner keeps turning after the last result";
    EXPECT_TRUE(page->cubit().state().hasReachedMax);
    // A request that must not come gives nothing to wait for, so a fixed 300 ms leaves time for a
    // stray one to be recorded.
    QTest::qWait(300);
    EXPECT_EQ(feedReads(), 1) << "one read, no further page asked for";
    snap(QStringLiteral("discovery_road_search_one_page"));
}

TEST_F(DiscoveryRoadTest, TheGridAsksForNoPagePastTheFeedsEnd) {
    for (int n = 0; n < 12; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Picture %1").arg(n),
                                  .ageMinutes = n,
                                  .image = world.placeholderUrl()});
    }
    DiscoveryPage* page = openDiscovery();
    ASSERT_NE(page, nullptr);
    PromptsDiscoveryContent* content = contentOf(page);
    click([this] { return world.find<QWidget>(QStringLiteral("discoverySearchButton")); });
    ASSERT_TRUE(content->isSearchMode());
    QAbstractScrollArea* grid = content->grid()->grid();
    // The wheel can move the grid only when its content is taller than the viewport, so the scroll
    // range must be above zero first.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([grid] { return grid->verticalScrollBar()->maximum() > 0; }));
    QScrollBar* bar = grid->verticalScrollBar();
    const QPoint middle = grid->viewport()->mapTo(world.root.get(), grid->viewport()->rect().center());
    typist.movePointer(static_cast<xcb_window_t>(world.root->winId()), middle.x(), middle.y());
    ASSERT_TRUE(CommunityPagesWorld::waitFor([grid] { return grid->viewport()->underMouse(); }));
    // One notch of the wheel, once the grid has moved for it and any page it asked for is read.
    const auto turn = [&](std::uint8_t button) {
        // The bar has to move from this value, so `turn` must not be called towards an end the
        // grid already rests at. A failed assert leaves just the lambda, hence the
        // ASSERT_NO_FATAL_FAILURE around the calls.
        const int before = bar->value();
        typist.wheel(button);
        ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return bar->value() != before; }))
            << "the wheel did not move the grid from " << before;
        ASSERT_TRUE(CommunityPagesWorld::waitFor(
            [page] { return page->cubit().state().status != FeedStatus::loading; }));
        settleEvents();
    };
    // Wheel button 5 scrolls down, 4 up. Both conditions are needed, as the feed's end can be
    // known while rows still lie below the view. A grid that stops moving fails the assert in
    // `turn`, which ends the loop.
    while (!page->cubit().state().hasReachedMax || bar->value() < bar->maximum()) {
        ASSERT_NO_FATAL_FAILURE(turn(5));
    }
    ASSERT_EQ(page->cubit().state().posts.size(), 12);
    world.community.backend.clearRequests();
    // The grid rests at the bottom here, so each round goes up first and then back down to where a
    // further page would be asked for.
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(turn(4));
        ASSERT_NO_FATAL_FAILURE(turn(5));
    }
    EXPECT_EQ(feedReads(), 0) << "pages asked for after the feed's end";
    EXPECT_EQ(page->cubit().state().page, 3);
    snap(QStringLiteral("discovery_road_grid_at_its_end"));
}

TEST_F(DiscoveryRoadTest, F5RefreshesTheFeedRightAfterComingBackFromAPost) {
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Older"), .ageMinutes = 30});
    DiscoveryPage* page = openDiscovery();
    ASSERT_NE(page, nullptr);
    // The same list is read again after the trip to the post, so the test relies on the tab's page
    // staying alive meanwhile.
    PostListView* list = contentOf(page)->list();
    ASSERT_EQ(list->posts().size(), 1);

    click([list] { return list->itemAt(0)->card(); });
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [this] { return world.location().startsWith(QStringLiteral("/discovery/detail/")); }));
    auto* detail = world.find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    click([detail] { return detail->findChild<QWidget*>(QStringLiteral("appBarBack")); });
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([this] { return world.location() == QStringLiteral("/discovery"); }));

    // Added only after the return, so the load that opened the tab cannot have read it. At 1
    // minute old against 30 it belongs first.
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Newer"), .ageMinutes = 1});
    // No click comes between the return and the key, so F5 must work with whatever focus the
    // return leaves.
    press(Keysym::kF5);
    ASSERT_TRUE(CommunityPagesWorld::waitFor([list] { return list->posts().size() == 2; }))
        << "F5 did not refresh the feed";
    EXPECT_EQ(list->posts().first().highlight, QStringLiteral("Newer"));
    ASSERT_TRUE(CommunityPagesWorld::waitFor([page] { return !contentOf(page)->isRefreshing(); }));
    snap(QStringLiteral("discovery_road_refreshed_after_post"));
}

TEST_F(DiscoveryRoadTest, TheShareControlShowsOnlyWithTheCommunitySitesAddressAndSharesTheLink) {
    const QString postId = world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Shared"), .ageMinutes = 2});

    restartWithSite(QString());
    DiscoveryPage* page = openDiscovery();
    ASSERT_NE(page, nullptr);
    PostItem* entry = contentOf(page)->list()->itemAt(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->shareButton()->isVisible()) << "a share control that cannot share";
    // Shows that the entry itself is on screen, so the share control is not hidden merely because
    // its whole row is.
    EXPECT_TRUE(entry->commentsButton()->isVisible());
    snap(QStringLiteral("discovery_road_without_site"));

    restartWithSite(QStringLiteral("com.halvora://community"));
    // The restart closed the window that held the first page and entry, so both are fetched again.
    page = openDiscovery();
    ASSERT_NE(page, nullptr);
    entry = contentOf(page)->list()->itemAt(0);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->shareButton()->isVisible());
    Sheets::setNextResult(QStringLiteral("copy"));
    click([page] { return contentOf(page)->list()->itemAt(0)->shareButton(); });
    const QString link = QStringLiteral("Check out this post: com.halvora://community/post/") + postId;
    EXPECT_TRUE(CommunityPagesWorld::waitFor([&link] {
        return QGuiApplication::clipboard()->text() == link;
    })) << QGuiApplication::clipboard()->text().toStdString();
    snap(QStringLiteral("discovery_road_with_site"));
}

}  // namespace
