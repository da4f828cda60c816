// The empty Imagine chat's featured row through the real App on the X server, signed in against the local
// backend: a click on a post's picture opens the post's page over the chat, and going back returns to the
// empty Imagine state.

#include "app/features/home/home_road_fixture.h"

#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/pages/post_detail_page.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/home/widgets/featured_posts_strip.h"
#include "shared/widgets/custom_tab_bar.h"

#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QScrollArea>

namespace {

// Adds to the base fixture two gateway models and a local HTTP server that hands out the post's
// picture, so the card can load its image from the test process itself.
class FeaturedRowRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("featured_row_road_");
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(QStringLiteral("google/gemini-2.5-flash-image"),
                                 QStringLiteral("Gemini 2.5 Flash Image"), {"text", "image"},
                                 {"image", "text"})});
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The path must match the one seedPost() puts in the row's image column, or the card asks
        // for a picture the server has no reply for.
        m_pictures.on(QStringLiteral("GET"), QStringLiteral("/lighthouse.png"),
                      ScriptedReply::png(encodePng(picture)));
    }

    /// Stores a published post of Ben's with a picture and answers its id.
    QString seedPost() {
        // The id is chosen here rather than by the database, so the test can build the expected
        // route without reading the row back.
        const QString id = QStringLiteral("f0f0f0f0-0000-4000-8000-0000000000f1");
        m_road.backend().executeSql(
            QStringLiteral("insert into public.community_posts (id, user_id, highlight, \"privacyLevel\", "
                           "published, image) values ('%1', '%2', 'A lighthouse', 'world', true, '%3')")
                .arg(id, QString::fromLatin1(LocalBackend::kBenId),
                     m_pictures.baseUrl().toString() + QStringLiteral("/lighthouse.png")));
        return id;
    }

    LocalHttpServer m_pictures;
};

TEST_F(FeaturedRowRoadTest, APostsPictureOpensItsPageAndBackReturnsToImagine) {
    // The post is stored before signing in, so it already exists when the app first loads the
    // featured row.
    const QString postId = seedPost();
    // A fatal assertion inside a helper only leaves that helper; the macro makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    clickWidget(tabs->tabButton(1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return find(QStringLiteral("emptyImagineChatState")) != nullptr; },
                                kHomeRoadWaitMs));
    auto* strip = find<FeaturedPostsStrip>(QStringLiteral("featuredPostsStrip"));
    ASSERT_NE(strip, nullptr);
    // Exactly one card is expected, so another featured post in the database would make this wait
    // time out.
    ASSERT_TRUE(QTest::qWaitFor([strip] { return strip->cards().size() == 1; }, kHomeRoadWaitMs));
    PostCard* card = strip->cards().first();
    ASSERT_NE(card->picture(), nullptr);
    // The click goes to a place on the screen, so the card is scrolled into view first, with a
    // vertical margin of 40 pixels, and the layout settles before the click.
    find<QScrollArea>(QStringLiteral("emptyStateScroll"))->ensureWidgetVisible(card, 0, 40);
    settleEvents();
    snap(QStringLiteral("imagine"));

    pointerClick(card->picture());
    ASSERT_TRUE(QTest::qWaitFor(
        [this, &postId] { return location() == QStringLiteral("/discovery/detail/") + postId; },
        kHomeRoadWaitMs))
        << location().toStdString();
    auto* detail = find<PostDetailPage>(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    // The state's post is dereferenced below, so the load has to have succeeded first.
    ASSERT_TRUE(QTest::qWaitFor(
        [detail] { return detail->cubit().state().status == PostDetailStatus::success; }, kHomeRoadWaitMs));
    EXPECT_EQ(detail->cubit().state().post->highlight, QStringLiteral("A lighthouse"));
    EXPECT_EQ(find(QStringLiteral("imageViewerBottomSheet")), nullptr) << "the picture viewer opened";
    ASSERT_TRUE(
        QTest::qWaitFor([detail] { return detail->findChild<PostItem*>() != nullptr; }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("post_page"));

    // The button is looked up under the detail page, so a back button of the same name elsewhere
    // cannot be hit.
    pointerClick(detail->findChild<QWidget*>(QStringLiteral("appBarBack")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
        << location().toStdString();
    // The widget is looked up afresh on each poll, and it must be visible, since it could exist
    // while still hidden behind the closing page.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            QWidget* imagine = find(QStringLiteral("emptyImagineChatState"));
            return imagine && imagine->isVisible();
        },
        kHomeRoadWaitMs));
    snap(QStringLiteral("back_in_imagine"));
}

}  // namespace
