/*
 * Drives the account page and the sheets and feed it opens inside a world with a local backend,
 * and compares what the widgets show with seeded rows and scripted services. Tests that need a
 * signed-in user go through one helper that signs Ada in, routes to the account tab and waits for
 * the page's cubit to report success; the others mount the page directly. Community rows and
 * backend faults have to be in place before the step that reads them. A shared snapshot helper
 * scrolls the page to both ends and runs text, overlap and contrast checks with the shots.
 * Parameterised suites cover window sizes, feed rows, bios and languages.
 */
#include "features/account/page/account_page.h"

#include "features/account/cubit/account_cubit.h"
#include "features/account/page/profile_feed_page.h"
#include "features/account/widgets/account_icon.h"
#include "features/account/widgets/language_sheet.h"
#include "features/account/widgets/settings_sheet.h"
#include "features/auth/page/splash_screen.h"
#include "features/community/logic/feed_cubit.h"
#include "platform/analytics/feedback_client.h"
#include "shared/services/feedback_form.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "start/feedback_sheet.h"

#include "app/features/account/account_screens_world.h"
#include "support/text_contrast.h"

#include <QGlyphRun>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The backend's id constants are turned into strings here once, because the SQL seed, the sign-in
// and the filter comparisons below take them as QString.
const QString kAccountAda = QString::fromLatin1(LocalBackend::kAdaId);
const QString kAccountBen = QString::fromLatin1(LocalBackend::kBenId);

// Ada's community rows: four posts published to the world (three with a picture, one of them a recipe), one
// draft and one of Ben's, and two of her likes.
void seedAdasCommunity(LocalBackend& backend) {
    // The counts in the tests follow from these rows. Posts 1 to 4 are Ada's and published, so she
    // has 4 posts; of her two 'mix' posts number 5 is a draft, so 1 recipe is left; posts 1 to 3
    // are published with a picture, so 3 mixables. Her likes go to Ben's post 6 and her own post
    // 1, which makes 2. Changing a row here means changing those expectations. The upsert lets the
    // profiles exist already.
    backend.executeSql(
        QStringLiteral(
            "insert into public.profiles (id, full_name) values ('%1', 'Ada Lovelace'), ('%2', 'Ben') "
            "on conflict (id) do update set full_name = excluded.full_name;"
            "insert into public.community_posts (id, user_id, image, mode, published, created_at, "
            "\"privacyLevel\") "
            "values "
            "('10000000-0000-4000-8000-000000000001', '%1', 'http://127.0.0.1:9/a.png', 'ask', true, now(), "
            "'world'),"
            "('10000000-0000-4000-8000-000000000002', '%1', 'http://127.0.0.1:9/b.png', 'mix', true, now(), "
            "'world'),"
            "('10000000-0000-4000-8000-000000000003', '%1', 'http://127.0.0.1:9/c.png', 'imagine', true, "
            "now(), 'world'),"
            "('10000000-0000-4000-8000-000000000004', '%1', null, 'ask', true, now(), 'world'),"
            "('10000000-0000-4000-8000-000000000005', '%1', 'http://127.0.0.1:9/d.png', 'mix', false, now(), "
            "'world'),"
            "('10000000-0000-4000-8000-000000000006', '%2', 'http://127.0.0.1:9/e.png', 'mix', true, now(), "
            "'world');"
            "insert into public.community_likes (post_id, user_id) values "
            "('10000000-0000-4000-8000-000000000006', '%1'), ('10000000-0000-4000-8000-000000000001', '%1');")
            .arg(kAccountAda, kAccountBen));
}

// A missing label yields a marker text instead of a null access, so the comparison in the test
// fails with a readable value. The search goes through all descendants of the given widget.
QString accountText(const QWidget* within, const QString& name) {
    const auto* label = within->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("(none)");
}

// The count labels of the rows share one object name, so the row is found first and the label is
// looked up inside it. A missing row and a missing label give different marker texts.
QString rowCount(const QWidget* page, const char* row) {
    const auto* item = page->findChild<QWidget*>(QString::fromLatin1(row));
    return item ? accountText(item, QStringLiteral("listItemCount")) : QStringLiteral("(no row)");
}

// Every shown text of the window is whole and each button shows its whole caption.
void expectAccountTextsWhole(const QWidget* root) {
    expectShownLabelsWhole(root, true);
    for (const ZunoButton* button : root->findChildren<ZunoButton*>()) {
        // Hidden buttons and buttons in their loading state are left out. For the others the
        // caption's advance width in its own font has to fit the rectangle it is drawn in, so a
        // caption 90 wide in a rectangle of 88 fails.
        if (button->isVisibleTo(root) && !button->options().loading) {
            EXPECT_TRUE(QFontMetricsF(button->captionFont()).horizontalAdvance(button->options().text) <=
                        button->captionRect().width())
                << "the caption of " << button->objectName().toStdString() << " is cut";
        }
    }
}

// The floating "Send Feedback" pill covers none of the page's controls where they show.
void expectFeedbackPillClear(QWidget* root) {
    const QWidget* pill = root->findChild<QWidget*>(QStringLiteral("sendFeedbackButton"));
    const QWidget* content = root->findChild<QWidget*>(QStringLiteral("accountContent"));
    // With the pill or the content missing or hidden there is nothing to compare, so the check
    // passes without looking further. Tests that need the pill to exist must assert that
    // themselves.
    if (pill == nullptr || content == nullptr || !pill->isVisibleTo(root) || !content->isVisibleTo(root)) {
        return;
    }
    // Both rectangles are brought into the root's coordinates, since the pill and the controls may
    // have different parents.
    const QRect pillRect(pill->mapTo(root, QPoint()), pill->size());
    for (const QWidget* control : content->findChildren<QWidget*>()) {
        // The pointing-hand cursor marks what counts as a control. A widget without a cursor of
        // its own reports its parent's, so the children of a clickable row are checked as well.
        if (!control->isVisibleTo(root) || control->cursor().shape() != Qt::PointingHandCursor) {
            continue;
        }
        // The visible region is clipped by the ancestors, so a row scrolled partly out of the
        // viewport counts with the part that shows, and one scrolled out completely is skipped
        // below. The region is in the control's own coordinates and still has to be mapped.
        const QRect shown = control->visibleRegion().boundingRect();
        if (shown.isEmpty()) {
            continue;
        }
        EXPECT_FALSE(QRect(control->mapTo(root, shown.topLeft()), shown.size()).intersects(pillRect))
            << "the feedback pill covers " << control->objectName().toStdString();
    }
}

// Whether `text` shows in `font` (with the font fallbacks) without a missing-glyph box.
bool drawsEveryGlyph(const QString& text, const QFont& font) {
    // The text is laid out as a single line, which makes Qt choose fallback fonts where needed;
    // each font used then gives its own glyph run.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the font's missing-glyph box by convention, so a single 0 in a run
        // means that a character found no font that can draw it.
        if (run.glyphIndexes().contains(0)) {
            return false;
        }
    }
    return true;
}

// Signs Ada in through the sign-in screen and opens the account tab once its data has loaded.
AccountPage* openAccountTab(AccountScreensWorld& world) {
    // The order matters: the world starts first, then Ada signs in, and the clock is moved past
    // the splash delay so that the router reaches the home screen. The jump to the account route
    // comes after that.
    world.start();
    world.signIn(kAccountAda);
    world.advance(SplashScreen::kSignedInDelay);
    EXPECT_EQ(world.location(), QStringLiteral("/home"));
    world.router->router().go(QStringLiteral("/account"));
    settleEvents();
    auto* page = world.find<AccountPage>(QStringLiteral("accountPage"));
    // A fatal assertion needs a function returning void, so this one only records the failure and
    // null is handed back. Callers assert on the pointer before they use it.
    EXPECT_NE(page, nullptr);
    if (page) {
        // The counts and tiles depend on data that arrives asynchronously, so the page is returned
        // after its state reports success. The second settling lets the widgets catch up with that
        // state.
        AccountScreensWorld::waitFor(
            [page] { return page->accountCubit().state().status == AccountStatus::success; });
        settleEvents();
    }
    return page;
}

// The lists' counts and every forward chevron stand out from their card where they show whole.
void expectAccountInkReadable(QWidget* root, const QString& where) {
    // The picture is taken of the whole window, so the boxes measured below are mapped to the
    // window and not to the root that was passed in.
    const QImage shown = root->window()->grab().toImage();
    QList<QWidget*> marks;
    for (QLabel* count : root->findChildren<QLabel*>(QStringLiteral("listItemCount"))) {
        marks.append(count);
    }
    for (AccountIcon* icon : root->findChildren<AccountIcon*>()) {
        if (icon->kind() == AccountIcon::Kind::chevron) {
            marks.append(icon);
        }
    }
    for (const QWidget* mark : std::as_const(marks)) {
        // A mark that is partly clipped is skipped, because its box in the picture would hold
        // pixels of whatever lies over it or beside the viewport, and the contrast would be
        // measured on those.
        if (!mark->isVisibleTo(root) || mark->visibleRegion().boundingRect() != mark->rect()) {
            continue;
        }
        const QRect box(mark->mapTo(root->window(), QPoint()), mark->size());
        EXPECT_GE(TextContrast::inBox(shown, box), TextContrast::kLeast)
            << where.toStdString() << ": " << mark->objectName().toStdString() << " of "
            << mark->parentWidget()->objectName().toStdString();
    }
}

// Takes the two shots of a state, scrolled to the top and to the end, in both themes.
void snapAccountPage(AccountScreensWorld& world, const QString& name) {
    auto* scroll = world.find<QScrollArea>(QStringLiteral("accountScroll"));
    // The checks travel with the snapshot call as a callback, so they look at the page in the
    // state that is being shot.
    world.snapInBothThemes(name, [&] {
        expectAccountTextsWhole(world.root.get());
        expectFeedbackPillClear(world.root.get());
        expectAccountInkReadable(world.root.get(), name);
    });
    // The second pair of shots needs a visible scroll area; a page that shows something else in
    // its place gets the first pair alone.
    if (scroll && scroll->isVisibleTo(world.root.get())) {
        // The end position brings the lower rows into view, and the same checks run again because
        // the overlap with the pill and the visible marks depend on the scroll position.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        world.snapInBothThemes(name + QStringLiteral("_end"), [&] {
            expectAccountTextsWhole(world.root.get());
            expectFeedbackPillClear(world.root.get());
            expectAccountInkReadable(world.root.get(), name + QStringLiteral("_end"));
        });
        // Scrolling back to the top leaves the page as it was found for steps that follow, such as
        // the return to English in the Arabic test.
        scroll->verticalScrollBar()->setValue(0);
    }
}

// The parameter is the window size the world is built with.
class AccountPageSizes : public ::testing::TestWithParam<QSize> {};

// Checks the counts twice, in the cubit's state and in the labels of the rows, so a failure tells
// whether the loading or the display went wrong. The seeding has to come before the tab opens,
// because the page reads the rows while it loads.
TEST_P(AccountPageSizes, ShowsTheCountsMixablesAndProfileOfTheSeededRows) {
    AccountScreensWorld world(nullptr, GetParam());
    seedAdasCommunity(world.backend);
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);

    const AccountState& state = page->accountCubit().state();
    EXPECT_EQ(state.postsCount, 4);
    EXPECT_EQ(state.recipesCount, 1);
    EXPECT_EQ(state.likedPostsCount, 2);
    EXPECT_EQ(state.mixables.size(), 3);
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("mixableTile")).size(), 3);
    EXPECT_EQ(rowCount(page, "myPostsRow"), QStringLiteral("4"));
    EXPECT_EQ(rowCount(page, "myRecipesRow"), QStringLiteral("1"));
    EXPECT_EQ(rowCount(page, "likedPostsRow"), QStringLiteral("2"));
    // These three rows show a fixed-looking zero despite the seeded posts, and a click on them
    // must leave the route unchanged. The route is compared after each click so that the message
    // names the row at fault.
    for (const char* inert : {"taggedPostsRow", "postsFromRecipesRow", "bookmarkedRecipesRow"}) {
        EXPECT_EQ(rowCount(page, inert), QStringLiteral("0")) << inert;
        QTest::mouseClick(page->findChild<QWidget*>(QString::fromLatin1(inert)), Qt::LeftButton);
        settleEvents();
        EXPECT_EQ(world.location(), QStringLiteral("/account")) << inert << " does nothing";
    }
    EXPECT_EQ(accountText(page, QStringLiteral("aboutMeName")), QStringLiteral("Ada Lovelace"));
    EXPECT_NE(page->findChild<ZunoButton*>(QStringLiteral("logoutButton")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("sendFeedbackButton")), nullptr);
    // The shot's name holds the width alone, so two sizes of equal width in the list below would
    // share a name.
    snapAccountPage(world, QStringLiteral("account_signed_in_%1").arg(GetParam().width()));
}

INSTANTIATE_TEST_SUITE_P(Windows, AccountPageSizes,
                         ::testing::Values(AccountScreensWorld::kDesktop, QSize(480, 1000),
                                           AccountScreensWorld::kNarrow),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Test names may hold letters, digits and underscores, so the size is
                             // joined with an "x", as in 480x1000.
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// In Arabic the page is mirrored and its forward chevrons point to the left.
TEST(AccountPageArabic, TheChevronsPointTheWayTheReadingGoes) {
    AccountScreensWorld world;
    seedAdasCommunity(world.backend);
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);
    // Grabs the first visible chevron by itself, without the card around it. With none visible a
    // null image comes back, which the assertion after the first call catches.
    const auto chevron = [page] {
        for (AccountIcon* icon : page->findChildren<AccountIcon*>()) {
            if (icon->kind() == AccountIcon::Kind::chevron && icon->isVisible()) {
                return icon->grab().toImage();
            }
        }
        return QImage();
    };
    // This picture has to be taken before the language switch, since the same page instance is
    // mirrored in place afterwards.
    const QImage leftToRight = chevron();
    ASSERT_FALSE(leftToRight.isNull());
    switchLanguage(world.root.get(), QStringLiteral("ar"));
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    const QImage rightToLeft = chevron();
    // The largest difference of a channel between two pictures of one size.
    const auto difference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor one = a.pixelColor(x, y);
                const QColor other = b.pixelColor(x, y);
                // The channels are compared one by one and the worst one counts: (10, 20, 30)
                // against (12, 50, 29) gives 30. Alpha is not compared.
                largest =
                    std::max({largest, std::abs(one.red() - other.red()),
                              std::abs(one.green() - other.green()), std::abs(one.blue() - other.blue())});
            }
        }
        return largest;
    };
    // The comparison walks the first picture's size and reads the second at the same points, so
    // unequal sizes must stop the test here.
    ASSERT_EQ(rightToLeft.size(), leftToRight.size());
    const int mirroredDifference = difference(rightToLeft, leftToRight.mirrored(true, false));
    // A difference of up to 24 of 255 per channel leaves room for edges that are smoothed
    // differently in the two directions.
    EXPECT_LE(mirroredDifference, 24) << "the chevron is not mirrored";
    // The Arabic chevron must also be nearer to the flipped picture than to the unflipped one. An
    // icon that is symmetrical or blank would give 0 for both and fail here, although it passes
    // the tolerance above.
    EXPECT_LT(mirroredDifference, difference(rightToLeft, leftToRight));
    // The English titles keep to the reading's side too: their text ends at the label's right edge.
    const auto textGaps = [page](const QString& name) -> std::pair<int, int> {
        for (QLabel* label : page->findChildren<QLabel*>(name)) {
            if (!label->isVisible()) {
                continue;
            }
            // The label's text alone, on nothing.
            QImage picture(label->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // Rendering with the children flag alone leaves out the window background, so the
            // pixels that are not transparent belong to the text.
            label->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            int left = picture.width();
            int right = -1;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // Faint pixels at the smoothed edges of letters are ignored, so they do not
                    // move the measured gap.
                    if (qAlpha(picture.pixel(x, y)) > 64) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return {left, picture.width() - 1 - right};
        }
        return {-1, -1};
    };
    const QStringList englishTitles{QStringLiteral("sectionHeader_Mixables"), QStringLiteral("listItemTitle"),
                                    QStringLiteral("sectionSubtitle")};
    for (const QString& name : englishTitles) {
        const auto [left, right] = textGaps(name);
        // The gap on the reading side may be 3 pixels at most and must be the smaller of the two.
        // The second condition rejects a label that is just as wide as its text, where both gaps
        // are small and the alignment would prove nothing.
        EXPECT_TRUE(right >= 0 && right <= 3 && right < left)
            << name.toStdString() << " keeps to the left: gaps " << left << " and " << right;
    }
    snapAccountPage(world, QStringLiteral("account_signed_in_arabic"));
    // Going back to English on the same page shows that the alignment follows the language in both
    // directions and is not set once when the page is built.
    switchLanguage(world.root.get(), QStringLiteral("en"));
    for (const QString& name : englishTitles) {
        const auto [left, right] = textGaps(name);
        EXPECT_TRUE(left >= 0 && left <= 3 && left < right)
            << name.toStdString() << " keeps to the right: gaps " << left << " and " << right;
    }
}

// One clickable row of the page with the filter its feed must carry and the number of posts that
// filter gives on the seeded data.
struct FeedRowCase {
    const char* row;
    const char* title;
    // When false, the feed must carry no user id; when true it must be Ada's.
    bool withUser;
    // Text without any characters stands for a filter that has no mode.
    const char* mode;
    bool onlyLiked;
    int shown;
};

class AccountFeedRows : public ::testing::TestWithParam<FeedRowCase> {};

// Each row opens the profile feed with its filter; Ada's rows show her published posts, her recipes and
// the posts she likes.
TEST_P(AccountFeedRows, OpenTheProfileFeedWithTheirFilters) {
    const FeedRowCase& row = GetParam();
    AccountScreensWorld world;
    seedAdasCommunity(world.backend);
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);
    auto* item = page->findChild<QWidget*>(QString::fromLatin1(row.row));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    settleEvents();
    EXPECT_EQ(world.location(), QStringLiteral("/account/feed"));
    auto* feed = world.router->router().currentPage()->findChild<ProfileFeedPage*>();
    // A search among children does not include the object itself, so the case where the router's
    // current page is the feed page needs its own cast.
    if (!feed) {
        feed = qobject_cast<ProfileFeedPage*>(world.router->router().currentPage());
    }
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->filter().title, QString::fromUtf8(row.title));
    // The liked posts are not bound to an author: one of the two is Ben's, so a user id in that
    // filter would lose it.
    EXPECT_EQ(feed->filter().userId, row.withUser ? std::optional<QString>(kAccountAda) : std::nullopt);
    EXPECT_EQ(feed->filter().mode,
              *row.mode ? std::optional<QString>(QString::fromUtf8(row.mode)) : std::nullopt);
    EXPECT_EQ(feed->filter().onlyLiked, row.onlyLiked);
    // The number of posts means something once the feed has loaded, so the test stops here if
    // success is not reached.
    ASSERT_TRUE(
        AccountScreensWorld::waitFor([feed] { return feed->cubit().state().status == FeedStatus::success; }));
    EXPECT_EQ(feed->cubit().state().posts.size(), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountFeedRows,
                         ::testing::Values(FeedRowCase{"myPostsRow", "My posts", true, "", false, 4},
                                           FeedRowCase{"myRecipesRow", "My recipes", true, "mix", false, 1},
                                           FeedRowCase{"likedPostsRow", "Posts I like", false, "", true, 2}),
                         [](const auto& info) { return std::string(info.param.row); });

// The page is mounted without any sign-in, so the tests' usual helper is not used. The rows stay
// on the page with zeros, while the logout button and the tiles must be absent altogether.
TEST(AccountPage, WithoutAUserAsksToSignInAndShowsZeros) {
    AccountScreensWorld world;
    world.start();
    AccountPage* page = world.mountAccountPage();
    EXPECT_EQ(accountText(page, QStringLiteral("aboutMePleaseSignIn")), QStringLiteral("Please sign in"));
    EXPECT_EQ(accountText(page, QStringLiteral("noUserDataAvailable")),
              QStringLiteral("No user data available"));
    EXPECT_EQ(page->findChild<ZunoButton*>(QStringLiteral("logoutButton")), nullptr);
    EXPECT_TRUE(page->findChildren<QWidget*>(QStringLiteral("mixableTile")).isEmpty());
    for (const char* row : {"myPostsRow", "myRecipesRow", "likedPostsRow"}) {
        EXPECT_EQ(rowCount(page, row), QStringLiteral("0")) << row;
    }
    snapAccountPage(world, QStringLiteral("account_signed_out"));
}

// Builds Ada's user with a chosen bio, so that an absent bio and one made of blanks can be told
// apart by the page.
AppUser accountUserWithBio(std::optional<QString> bio) {
    AppUser user;
    user.id = kAccountAda;
    user.email = QString::fromLatin1(LocalBackend::kAdaEmail);
    user.displayName = QStringLiteral("Ada Lovelace");
    user.bio = std::move(bio);
    user.provider = QStringLiteral("google");
    return user;
}

// A bio as the service holds it and the line the page must make of it.
struct BioCase {
    const char* name;
    std::optional<QString> bio;
    const char* shown;
};

class AccountBio : public ::testing::TestWithParam<BioCase> {};

TEST_P(AccountBio, TheBioLineFollowsTheUsersBio) {
    auto scripted = std::make_shared<ScriptedSignInService>();
    // The user is put into the service before the world is built on it, so the bio is there from
    // the start.
    scripted->user = accountUserWithBio(GetParam().bio);
    AccountScreensWorld world(scripted);
    world.start();
    AccountPage* page = world.mountAccountPage();
    const auto* bio = page->findChild<QLabel*>(QStringLiteral("aboutMeBio"));
    ASSERT_NE(bio, nullptr);
    EXPECT_EQ(bio->accessibleName(), QString::fromUtf8(GetParam().shown));
    EXPECT_GE(bio->height(), bio->fontMetrics().lineSpacing()) << "even an empty bio keeps its line";
}

// An absent bio and a bio of blanks are separate cases: the blanks bring up the invitation to
// write something, while real text is shown as it is.
INSTANTIATE_TEST_SUITE_P(
    Bios, AccountBio,
    ::testing::Values(BioCase{"absent", std::nullopt, ""},
                      BioCase{"blanks_only", QStringLiteral("   "), "Tell us about yourself..."},
                      BioCase{"text", QStringLiteral("Counts engines."), "Counts engines."}),
    [](const ::testing::TestParamInfo<BioCase>& info) { return std::string(info.param.name); });

TEST(AccountPage, AFailingCommunityReadLeavesZerosAndShowsTheContent) {
    AccountScreensWorld world;
    seedAdasCommunity(world.backend);
    // Just the request that counts the likes is made to fail, with status 500. The posts count is
    // nevertheless expected to be 0 instead of the seeded 4, so the counts fall back together and
    // a partial result is not shown. The name, which does not depend on that request, stays.
    world.backend.setFault(QStringLiteral("HEAD"), QStringLiteral("/rest/v1/community_likes"),
                           BackendFault{500});
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->accountCubit().state().postsCount, 0);
    EXPECT_EQ(rowCount(page, "myPostsRow"), QStringLiteral("0"));
    EXPECT_EQ(accountText(page, QStringLiteral("aboutMeName")), QStringLiteral("Ada Lovelace"));
}

// A service whose user cannot be read: the holder's init fails as a whole.
class UnreadableUserService final : public AuthService {
public:
    QCoro::Task<> initialize() override { co_return; }
    // The getter returns a reference and has no way to report an error other than throwing. The
    // exception's text is what the failure label shows after "Error: ".
    const std::optional<AppUser>& currentUser() const override {
        throw std::runtime_error("profile store gone");
    }
    bool isLoading() const override { return false; }
    QCoro::Task<bool> isAuthenticated() override { co_return false; }
    // This and the remaining calls complete at once with neutral results; they are here because
    // the interface requires them, and the test relies on the throwing getter.
    QCoro::Task<AuthResult> signInWithGoogle() override { co_return AuthResult::succeeded(std::nullopt); }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<AuthResult> deleteAccount() override { co_return AuthResult::succeeded(std::nullopt); }
    QCoro::Task<AuthResult> updateProfile(QString, QString, std::optional<QString>) override {
        co_return AuthResult::succeeded(std::nullopt);
    }
    void dispose() override {}
};

// The world is not started, so mounting the page is what meets the exception. The page has to
// catch it and put the label in place of the content.
TEST(AccountPage, AFailingInitShowsTheErrorInPlaceOfTheContent) {
    AccountScreensWorld world(std::make_shared<UnreadableUserService>());
    AccountPage* page = world.mountAccountPage();
    const auto* failure = page->findChild<QLabel*>(QStringLiteral("accountFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisibleTo(world.root.get()));
    EXPECT_EQ(failure->text(), QStringLiteral("Error: profile store gone"));
}

TEST(AccountPage, AConfirmedLogoutDisablesTheButtonsThenEndsOnTheSignInScreen) {
    AccountScreensWorld world;
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);
    // The backend takes its time, so the page can be seen while the sign-out runs.
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/auth/v1/logout"),
                           BackendFault{0, 1500ms});
    // The answer is queued before the click, because the click is what opens the confirmation that
    // consumes it.
    Dialogs::setNextAnswer(QStringLiteral("logout"));
    QTest::mouseClick(page->findChild<ZunoButton*>(QStringLiteral("logoutButton")), Qt::LeftButton);
    // A single pass of the event loop is enough for the dialog to be answered and the sign-out to
    // begin, while the backend still holds its reply for 1500 ms. The loading state checked below
    // exists in that span alone.
    QCoreApplication::processEvents();
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history().first().title, QStringLiteral("Logout"));
    EXPECT_EQ(Dialogs::history().first().texts,
              QStringList{QStringLiteral("Are you sure you want to logout?")});
    EXPECT_EQ(world.auth->state().status, ZunoStatus::loading);
    world.snapInBothThemes(QStringLiteral("account_logging_out"), [&] {
        // Both buttons are locked although just one was pressed, so an account deletion cannot be
        // started while the sign-out is running.
        for (const char* name : {"logoutButton", "deleteAccountButton"}) {
            const auto* button = world.find<ZunoButton>(QString::fromLatin1(name));
            // Inside the lambda a fatal assertion leaves the lambda and not the test, but it does
            // keep the null pointer from being used below.
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->options().enabled) << name << " takes no press while signing out";
            EXPECT_TRUE(button->options().loading) << name;
        }
    });

    // The route changes after the delayed reply has arrived, so the end of the sign-out is awaited
    // by the location and not by a fixed time.
    AccountScreensWorld::waitFor([&] { return world.location() == QStringLiteral("/splash"); });
    EXPECT_FALSE(world.auth->isAuthenticated());
    EXPECT_EQ(world.location(), QStringLiteral("/splash"));
}

TEST(AccountPage, CancellingTheLogoutKeepsTheUser) {
    AccountScreensWorld world;
    AccountPage* page = openAccountTab(world);
    ASSERT_NE(page, nullptr);
    // The same click as in the confirmed logout, with the other answer: the user must stay signed
    // in and the route must not move.
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    QTest::mouseClick(page->findChild<ZunoButton*>(QStringLiteral("logoutButton")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(world.auth->isAuthenticated());
    EXPECT_EQ(world.location(), QStringLiteral("/account"));
}

TEST(AccountPage, AnErrorOfTheSignInHolderIsToastedOnce) {
    // The status check fails alike each time; the page tells the error once.
    AccountScreensWorld world(std::make_shared<StatusCheckFailingService>());
    world.mountAccountPage();
    int shown = 0;
    QObject::connect(world.auth.get(), &CubitBase::stateChanged,
                     [&] { shown = int(world.toastMessages().size()); });
    awaitTask(world.auth->checkAuthStatus());
    settleEvents();
    EXPECT_EQ(world.toastMessages(),
              QStringList{QStringLiteral("Failed to check authentication status: keyring locked")});
    // Clearing the list first makes the second check meaningful: a repeated toast would be the
    // single entry in it, and an empty list shows that the page kept quiet about an error it had
    // already told.
    world.toasts->dismissAll();
    awaitTask(world.auth->checkAuthStatus());
    settleEvents();
    EXPECT_TRUE(world.toastMessages().isEmpty()) << "the same error is not told again";
}

TEST(AccountPage, ALegalLinkThatCannotOpenToastsItsText) {
    AccountScreensWorld world;
    world.start();
    AccountPage* page = world.mountAccountPage();
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("termsOfServiceRow")), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Could not open Terms of Service")});
    // The expected list holds one entry again, so this also checks that the message about the
    // terms is gone by the time the one about privacy shows.
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("privacyPolicyRow")), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Could not open Privacy Policy")});
}

// A current language with the rows that must carry a check mark and the name the settings sheet
// shows for it.
struct LanguageCase {
    const char* name;
    const char* current;
    // The tags are listed in the order of the supported locales, since the test collects them in
    // that order and compares the lists as a whole.
    QStringList checked;
    const char* settingsName;
};

class AccountLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AccountLanguages, TheCurrentLanguageCarriesTheCheckMarks) {
    const LanguageCase& row = GetParam();
    AccountScreensWorld world;
    world.start();
    // The language is changed before the page is mounted, so the sheets are built with it as the
    // current one.
    awaitTask(world.language->changeLanguage(AppLocale::fromTag(QString::fromLatin1(row.current))));
    settleEvents();
    AccountPage* page = world.mountAccountPage();
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("accountSettingsButton")), Qt::LeftButton);
    settleEvents();
    auto* settings = world.find<SettingsSheet>(QStringLiteral("settingsSheet"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(accountText(settings, QStringLiteral("settingsLanguageName")),
              QString::fromUtf8(row.settingsName));
    // The names are C strings, so they are wrapped to be compared by content and not by address.
    // The shots are taken for this case alone, as the other would repeat them.
    if (QLatin1String(row.name) == QLatin1String("pt_BR")) {
        world.snapInBothThemes(QStringLiteral("account_settings_sheet"),
                               [&] { expectAccountTextsWhole(world.root.get()); });
    }
    settings->openLanguageSheet();
    settleEvents();
    auto* languages = world.find<LanguageSheet>(QStringLiteral("languageSheet"));
    ASSERT_NE(languages, nullptr);
    QStringList checked;
    for (const AppLocale& locale : AppLocale::supportedLocales()) {
        // A row is looked up by its locale's tag and must exist for each supported locale; the
        // mark is found by its presence inside the row, so an unchecked row must not contain the
        // widget even hidden.
        const auto* rowWidget =
            languages->findChild<QWidget*>(QStringLiteral("languageRow_") + locale.toLanguageTag());
        ASSERT_NE(rowWidget, nullptr) << locale.toLanguageTag().toStdString();
        if (rowWidget->findChild<QWidget*>(QStringLiteral("languageCheck"))) {
            checked.append(locale.toLanguageTag());
        }
    }
    EXPECT_EQ(checked, row.checked);
    const QRect panel = ZunoBottomSheet::of(languages)->panelGeometry();
    // The extra pixel absorbs rounding in the sheet's own calculation: in a window 1000 high the
    // panel may be 701 high.
    EXPECT_LE(panel.height(), qRound(world.root->height() * 0.7) + 1) << "at most 70 % of the window";
    // The names are written in the scripts of their languages, so the font and its fallbacks have
    // to cover each of them.
    for (const QLabel* name : languages->findChildren<QLabel*>(QStringLiteral("languageName"))) {
        EXPECT_TRUE(drawsEveryGlyph(name->text(), name->font()))
            << name->text().toStdString() << " shows boxes";
    }
    if (QLatin1String(row.name) == QLatin1String("pt_BR")) {
        // The Portuguese rows in sight, with their marks.
        auto* list = languages->findChild<QScrollArea*>(QStringLiteral("languageSheetList"));
        // The list is longer than its viewport may show, so it is scrolled until the European
        // Portuguese row is in sight before the shot.
        list->ensureWidgetVisible(languages->findChild<QWidget*>(QStringLiteral("languageRow_pt-PT")));
        world.snapInBothThemes(QStringLiteral("account_language_sheet_pt_BR"), [&] {
            EXPECT_TRUE(world.sheetPanelIsOpaque(ZunoBottomSheet::of(languages)));
        });
    }

    // The guarded pointer turns null when the sheet is destroyed, which lets the test check the
    // closing without touching a deleted widget. The plain pointer must not be used after the
    // choice.
    QPointer<LanguageSheet> open(languages);
    languages->choose(AppLocale(u"de"));
    settleEvents();
    EXPECT_TRUE(open.isNull()) << "choosing closes the language sheet";
    ASSERT_NE(world.find<SettingsSheet>(QStringLiteral("settingsSheet")), nullptr)
        << "the settings sheet stays";
    // The settings sheet stayed open underneath and has to show the new language's name without
    // being reopened.
    EXPECT_EQ(accountText(world.find<SettingsSheet>(QStringLiteral("settingsSheet")),
                          QStringLiteral("settingsLanguageName")),
              QStringLiteral("Deutsch"));
}

// Brazilian Portuguese marks the general and both regional Portuguese rows, so the match goes by
// language and not by the full tag. The second case uses the older code for Hebrew, "iw", and
// expects the mark on the row with the current code "he".
INSTANTIATE_TEST_SUITE_P(
    Current, AccountLanguages,
    ::testing::Values(LanguageCase{"pt_BR",
                                   "pt-BR",
                                   {QStringLiteral("pt"), QStringLiteral("pt-BR"), QStringLiteral("pt-PT")},
                                   "Português"},
                      LanguageCase{"iw", "iw", {QStringLiteral("he")}, "עברית"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The feedback button opens the root app's form; without a feedback service the form says so.
TEST(AccountPage, SendFeedbackOpensTheFormThatSaysWhenNothingCanBeSent) {
    AccountScreensWorld world;
    world.start();
    // The client is built with a default endpoint, which is the state the form has to recognise as
    // having nowhere to send to.
    FeedbackClient unconfigured{AnalyticsEndpoint{}};
    // The opener is shared beyond this test and captures the local client by reference, so it is
    // set before the click and emptied again at the end.
    FeedbackForm::setOpener([&](QWidget* context) {
        ZunoBottomSheet::show(context, new FeedbackSheet(unconfigured),
                              {QStringLiteral("feedbackSheetHost")});
    });
    AccountPage* page = world.mountAccountPage();
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("sendFeedbackButton")), Qt::LeftButton);
    settleEvents();
    auto* sheet = world.find<FeedbackSheet>(QStringLiteral("feedbackSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(world.find<QLabel>(QStringLiteral("feedbackUnavailableNote"))->isVisibleTo(world.root.get()));
    // The note alone is not enough: the send button must be disabled too, so that no text is
    // written and then lost.
    EXPECT_FALSE(world.find<ZunoButton>(QStringLiteral("feedbackSendButton"))->options().enabled);
    world.snapInBothThemes(QStringLiteral("account_feedback_sheet"), [&] {
        expectAccountTextsWhole(world.root.get());
        EXPECT_TRUE(world.sheetPanelIsOpaque(ZunoBottomSheet::of(sheet)));
    });
    // Calling send directly goes round the disabled button and shows that the form itself also
    // refuses.
    EXPECT_FALSE(sheet->send());
    // The local client is about to go out of scope, so the opener that refers to it is removed
    // before the test returns.
    FeedbackForm::setOpener({});
}

}  // namespace
