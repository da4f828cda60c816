// The discovery tab against the local backend and a local picture host: what it shows in each state of
// its feed, paging, refreshing, searching and liking, the filter and more-options sheets, the report
// dialogs and the featured strip of the empty Imagine chat, with screenshots of each.

#include "core/errors/detached_task.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "features/discovery/widgets/discovery_content.h"
#include "features/discovery/widgets/discovery_grid_view.h"
#include "features/discovery/widgets/discovery_overlays.h"
#include "features/discovery/widgets/post_list_view.h"
#include "features/discovery/widgets/prompts_discovery_content.h"
#include "features/home/widgets/empty_imagine_chat_state.h"
#include "features/home/widgets/featured_posts_strip.h"
#include "l10n/app_localizations.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/carousel.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include "app/features/discovery/discovery_screens_world.h"
#include "app/shared/kit_harness.h"
#include "support/qt_printers.h"
#include "support/text_contrast.h"

#include <QAccessible>
#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// The page owns the widget. After a navigation the page may be another one, so look both up again
// instead of keeping the pointer.
PromptsDiscoveryContent* contentOf(DiscoveryPage* page) {
    return page->content()->content();
}

// The feed's page reads, without the trending-hashtags read of the same table.
int feedReads(const DiscoveryScreensWorld& world) {
    int reads = 0;
    // Counts the requests recorded since the last clearRequests(), so a test that wants the reads
    // of one step clears the record before it.
    for (const RecordedRequest& request : world.community.requestsTo(QStringLiteral("community_posts"))) {
        // Only reads count, and a read that selects exactly "hashtags" is left out; counting it
        // would raise the number whenever the filter's tags are loaded.
        if (request.method == QLatin1String("GET") &&
            request.query.value(QStringLiteral("select")) != "hashtags") {
            ++reads;
        }
    }
    return reads;
}

// The list builds entries only near its viewport, so a post can be without a widget. Those are
// skipped, and the result can be shorter than the list of posts while keeping its order.
QList<PostItem*> shownItems(const PostListView* list) {
    QList<PostItem*> items;
    for (qsizetype index = 0; index < list->posts().size(); ++index) {
        if (PostItem* item = list->itemAt(index); item && item->isVisible()) {
            items.append(item);
        }
    }
    return items;
}

// Takes the result of a lookup directly: a missing widget is reported as a failure instead of
// crashing. The ASSERT leaves only this helper, so the test itself goes on.
void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    // Lets queued work from the click finish, so callers can look at the result at once.
    settleEvents();
}

// An entry shows its whole like count and "Try recipe", its name within the header, and every part of
// the card within the card's rounded panel.
void expectEntryWhole(PostItem* item) {
    // The highlight names the post in failure messages, since the same checks run over many
    // entries.
    const QString which = item->post().highlight.value_or(QString());
    ReactionButton* like = item->reactionButton();
    EXPECT_TRUE(like->isVisible()) << which.toStdString();
    // The size hint is the width the button needs for its icon and count, so a narrower button
    // would cut the number.
    EXPECT_GE(like->width(), like->sizeHint().width())
        << "the like count of " << which.toStdString() << " is cut";
    EXPECT_TRUE(item->tryRecipeCaptionFits()) << which.toStdString();
    // The button is nested, and its own geometry is relative to its direct parent. Mapping its
    // corner into the item makes the two rectangles comparable.
    const QRect tryRecipe(item->tryRecipeButton()->mapTo(item, QPoint(0, 0)),
                          item->tryRecipeButton()->size());
    EXPECT_TRUE(item->rect().contains(tryRecipe)) << "Try recipe lies outside " << which.toStdString();
    ElidedLabel* name = item->header()->nameLabel();
    const QRect nameBox(name->mapTo(item->header(), QPoint(0, 0)), name->size());
    EXPECT_TRUE(item->header()->rect().contains(nameBox)) << which.toStdString();
    // A name may be shortened if the label says so. If it says that the name is whole, the label
    // has to be at least as wide as the full text in its font.
    if (!name->isElided()) {
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->fullText()))
            << which.toStdString();
    }
    PostCard* card = item->card();
    // The card's widget is larger than its painted panel by kInset on each side, so a part can lie
    // inside the widget and still stick out of the panel.
    const QRect panel =
        card->rect().adjusted(PostCard::kInset, PostCard::kInset, -PostCard::kInset, -PostCard::kInset);
    // Direct children only: their geometry is in the card's coordinates, while that of deeper
    // widgets is relative to some other parent.
    for (QWidget* part : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisible()) {
            EXPECT_TRUE(panel.contains(part->geometry()))
                << part->objectName().toStdString() << " paints outside the card of " << which.toStdString();
        }
    }
}

// Only a visible picture that is still loading holds the wait up. One in another phase, or a tree
// without pictures, counts as arrived, so the wait does not depend on a picture that can no longer
// come.
bool picturesArrived(const QWidget* root) {
    for (const PostPicture* picture : root->findChildren<PostPicture*>()) {
        if (picture->isVisible() && picture->phase() == PostPicture::Phase::loading) {
            return false;
        }
    }
    return true;
}

// One picture and one text ingredient, in the order of the two ingredient marks in the prompts
// that use them. Only the photo has a placeholder, which is what is left to show once its value is
// taken out.
QJsonArray recipeSlots(const QString& photoUrl) {
    return QJsonArray{QJsonObject{{"id", "photo"},
                                  {"label", "photo"},
                                  {"type", "image"},
                                  {"value", photoUrl},
                                  {"placeholder", "a photo"}},
                      QJsonObject{{"id", "style"}, {"label", "style"}, {"type", "text"}, {"value", "neon"}}};
}

// The posts of the list screenshots: a picture post with tags, a recipe, a text-only post under an
// e-mail-like name, Ada's own post and a post she likes.
void seedShowcase(DiscoveryScreensWorld& world) {
    CommunityWorld& community = world.community;
    // Gives Ben a name that looks like an address, which the page must not show; the test expects
    // a nickname in its place.
    community.backend.executeSql(
        QStringLiteral("update public.profiles set full_name = 'ben.carter@mail.test' where id = '%1'")
            .arg(community.benId));
    // The ages fix the feed's order, newest first: this post is index 0, the recipe 1, the
    // question 2, Ada's own 3 and the liked one 4. Tests pick entries by these numbers, so a new
    // post in between would shift them.
    community.seedPost({.userId = community.benId,
                        .highlight = QStringLiteral("Neon city"),
                        .ageMinutes = 1,
                        .userPrompt = QStringLiteral("A neon city at night, rain on the streets"),
                        .mode = QStringLiteral("imagine"),
                        .topics = {QStringLiteral("Cyberpunk")},
                        .hashtags = {QStringLiteral("neon"), QStringLiteral("city"), QStringLiteral("rain")},
                        .image = world.pictureUrl(0),
                        .modelName = QStringLiteral("gpt-image-1")});
    // Each mark stands for one ingredient, so the prompt reads as text, photo, text, style, text.
    community.seedPost({.userId = community.benId,
                        .highlight = QStringLiteral("Recipe"),
                        .ageMinutes = 2,
                        .userPrompt = QStringLiteral("My cat ") + QChar(Recipe::kIngredientMark) +
                                      QStringLiteral(" painted in ") + QChar(Recipe::kIngredientMark) +
                                      QStringLiteral(" style"),
                        .mode = QStringLiteral("mix"),
                        .image = world.pictureUrl(1),
                        .ingredients = recipeSlots(world.pictureUrl(2))});
    // Has neither picture nor prompt, which leaves the highlight as the content to lay out.
    community.seedPost({.userId = community.benId,
                        .highlight = QStringLiteral("How do I keep a sourdough starter alive on holiday?"),
                        .ageMinutes = 3,
                        .mode = QStringLiteral("ask")});
    community.seedPost({.userId = community.adaId,
                        .highlight = QStringLiteral("Mine"),
                        .ageMinutes = 4,
                        .userPrompt = QStringLiteral("Ada's analytical engine as a watercolour"),
                        .image = world.pictureUrl(2)});
    const QString liked = community.seedPost({.userId = community.benId,
                                              .highlight = QStringLiteral("Liked"),
                                              .ageMinutes = 5,
                                              .userPrompt = QStringLiteral("Mountains at dawn"),
                                              .image = world.pictureUrl(0)});
    // Ada is the user who looks at the page, so her like has to show as a filled heart with a
    // count of 1.
    community.seedLike(liked, community.adaId);
}

// The parameter is the window's size; the two instances cover a wide and a narrow layout.
class DiscoveryPageSizes : public ::testing::TestWithParam<QSize> {};

TEST_P(DiscoveryPageSizes, ShowsTheSpinnerThenEveryKindOfPostWhole) {
    DiscoveryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    world.signInAs(signedInUser(world.community.adaId, QStringLiteral("Ada Lovelace")));
    seedShowcase(world);
    // Holds the first matching read back for 600 ms, which leaves time to see the spinner. It has
    // to be set before the page is opened, because opening starts the load; later reads are not
    // delayed.
    world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                     {.delay = 600ms, .times = 1});
    world.router->router().go(QStringLiteral("/discovery"));
    settleEvents();
    auto* page = world.find<DiscoveryPage>(QStringLiteral("discoveryPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(contentOf(page)->showsSpinner());
    for (ZunoLoading* spinner : page->findChildren<ZunoLoading*>()) {
        if (spinner->isVisible()) {
            // A screen reader must be told that something is loading: the spinner is exposed as a
            // progress bar with a name, not as a bare picture.
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(spinner);
            EXPECT_EQ(read->role(), QAccessible::ProgressBar);
            EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Loading..."));
        }
    }
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    PostListView* list = contentOf(page)->list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->posts().size(), 5);
    // The feed arrives before its pictures. The layout checks and the screenshots wait for both.
    ASSERT_TRUE(world.waitFor([&world] { return picturesArrived(world.root.get()); }));

    const QList<PostItem*> items = shownItems(list);
    ASSERT_GE(items.size(), 2);
    // The nickname is made from the user id and is the same each time, so the expected one can be
    // computed here.
    EXPECT_EQ(items.at(0)->header()->nameLabel()->fullText(),
              RandomNicknameGenerator::generate(world.community.benId))
        << "an e-mail-like name is a nickname";
    for (PostItem* item : items) {
        expectEntryWhole(item);
    }
    // The callback runs in each theme after the switch; an empty one adds no check to the
    // screenshots.
    world.snapInBothThemes(QStringLiteral("discovery_list_%1").arg(size), [] {});

    // Further down: the recipe, the text-only post, Ada's own and the liked post.
    for (int step = 0; step < 3; ++step) {
        // Moves by two thirds of the view, so neighbouring pictures overlap by a third and an
        // entry cut at one edge shows more of itself in the next. The scroll bar stops at its end
        // by itself.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() +
                                            list->viewport()->height() * 2 / 3);
        settleEvents();
        world.waitFor([&world] { return picturesArrived(world.root.get()); });
        for (PostItem* item : shownItems(list)) {
            expectEntryWhole(item);
        }
        // The picture at the top was the first part, so the steps 0 to 2 are numbered 2 to 4.
        world.snapInBothThemes(QStringLiteral("discovery_list_%1_part%2").arg(size).arg(step + 2), [] {});
    }
    // Entries exist only near the viewport, so the last two have to be scrolled into reach before
    // itemAt() can return them.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settleEvents();
    PostItem* own = list->itemAt(3);
    ASSERT_NE(own, nullptr);
    // Ada wrote the post at index 3, so its header has to know it as her own and show her real
    // name, while Ben's was replaced.
    EXPECT_TRUE(own->header()->isOwnPost());
    EXPECT_EQ(own->header()->nameLabel()->fullText(), QStringLiteral("Ada Lovelace"));
    PostItem* liked = list->itemAt(4);
    ASSERT_NE(liked, nullptr);
    EXPECT_TRUE(liked->reactionButton()->isLiked());
    EXPECT_EQ(liked->reactionButton()->countText(), QStringLiteral("1"));
}

TEST_P(DiscoveryPageSizes, ShowsTheErrorOnlyWithoutPostsAndTheToolbarAloneForAnEmptyFeed) {
    DiscoveryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    // The table is read for the feed and for the trending hashtags, so the fault has to last for
    // two requests to be sure to hit the feed's. The loads further down then succeed.
    world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                     {.status = 500, .times = 2});
    DiscoveryPage* page = world.openTab();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(contentOf(page)->errorText(), QStringLiteral("Something went wrong, please try again"));
    world.snapInBothThemes(QStringLiteral("discovery_error_%1").arg(size), [] {});

    // Switching to the search is a way out of the error: unlike after a successful load, it asks
    // the backend again.
    contentOf(page)->setSearchMode(true);
    ASSERT_TRUE(world.waitForLoad(page->cubit())) << "leaving the failure through a search loads again";
    contentOf(page)->setSearchMode(false);
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    PostListView* list = contentOf(page)->list();
    // An empty feed is not an error: the list stays with its toolbar, which keeps search and
    // filter within reach, and builds no entries.
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->toolbar()->isVisible());
    EXPECT_EQ(list->itemCount(), 0);

    tap(world.find<QWidget>(QStringLiteral("discoverySearchButton")));
    DiscoveryGridView* grid = contentOf(page)->grid();
    // The grid has its own message for an empty result, which the list does not show.
    ASSERT_TRUE(world.waitFor([grid] { return grid->message() == QLatin1String("No results found"); }));
    world.snapInBothThemes(QStringLiteral("discovery_no_results_%1").arg(size), [] {});
}

TEST_P(DiscoveryPageSizes, TheGridShowsSquareCellsAndNoProgressCellAfterAShortPage) {
    DiscoveryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    for (int n = 0; n < 4; ++n) {
        // The three pictures repeat by n % 3, and the fourth post points at one that does not
        // exist. With the post below, which has none, the grid shows loaded, failed and missing
        // pictures side by side.
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Cell %1").arg(n),
                                  .ageMinutes = n,
                                  .image = n == 3 ? world.missingPictureUrl() : world.pictureUrl(n % 3)});
    }
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("No picture"), .ageMinutes = 9});
    DiscoveryPage* page = world.openTab();
    tap(world.find<QWidget>(QStringLiteral("discoverySearchButton")));
    DiscoveryGridView* grid = contentOf(page)->grid();
    EXPECT_EQ(grid->cellCount(), 5) << "five posts, and no progress cell after a short page";
    for (int index = 0; index < grid->cellCount(); ++index) {
        // Squares are checked cell by cell because rounding could make a single column a pixel
        // wider. The right edge has to leave the outer margin free.
        const QRect cell = grid->cellRect(index);
        EXPECT_EQ(cell.width(), cell.height()) << "cell " << index;
        EXPECT_LE(cell.right(), grid->grid()->viewport()->width() - DiscoveryGridView::kMargin);
    }
    // QRect::right() is the last pixel inside, one less than left plus width. A cell of 100 at 0
    // ends at 99; with the next at 104 the gap is 104 - 99 - 1 = 4.
    EXPECT_EQ(grid->cellRect(1).left() - grid->cellRect(0).right() - 1, DiscoveryGridView::kGap);
    // Gives the cells' pictures time to load for the screenshot, with events running. The geometry
    // checked above does not depend on them.
    QTest::qWait(800);
    world.snapInBothThemes(QStringLiteral("discovery_grid_%1").arg(size), [] {});
}

// The width names each instance, so two sizes of the same width would clash.
INSTANTIATE_TEST_SUITE_P(Windows, DiscoveryPageSizes, ::testing::Values(QSize(800, 1000), QSize(480, 900)),
                         [](const auto& info) { return std::to_string(info.param.width()); });

// The grid's cells take no focus of their own: the grid takes it, the arrow keys move a ringed current
// cell, and Enter opens its post.
TEST(DiscoveryGridKeys, TheArrowsMoveARingedCellAndEnterOpensItsPost) {
    DiscoveryScreensWorld world;
    // Seven posts leave a single cell in the last row, which is what makes the moves at the lower
    // edge worth testing.
    for (int n = 0; n < 7; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Cell %1").arg(n),
                                  .ageMinutes = n,
                                  .image = world.pictureUrl(n % 3)});
    }
    DiscoveryPage* page = world.openTab();
    tap(world.find<QWidget>(QStringLiteral("discoverySearchButton")));
    DiscoveryGridView* grid = contentOf(page)->grid();
    QAbstractScrollArea* cells = grid->grid();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cells->window()));
    // The Tab reason tells the grid that the focus came from the keyboard, the case in which a
    // ring is due.
    cells->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([cells] { return cells->hasFocus(); }));
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(cells);
    EXPECT_EQ(pane->role(), QAccessible::Pane);
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Discovery"));
    // Focus puts the current cell on the first post, so the first arrow key already has a place to
    // start from.
    EXPECT_EQ(grid->currentCell(), 0);

    // Seven posts in three columns: rows 0-2, 3-5 and 6.
    const struct {
        Qt::Key key;
        int cell;
    } moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Down, 6}, {Qt::Key_Down, 6},
                 {Qt::Key_Right, 6}, {Qt::Key_Left, 5}, {Qt::Key_Up, 2},   {Qt::Key_Up, 2},
                 {Qt::Key_Home, 0},  {Qt::Key_Left, 0}, {Qt::Key_End, 6},  {Qt::Key_Up, 3}};
    // The moves run on from each other. Down from 4 would reach 7, which does not exist, and lands
    // on 6; Down and Right then stay there. Left goes from 6 to 5 across the row's start, Up from
    // 5 to 2, and another Up stays. After End, Up leads from 6 to 3, the cell that the rest of the
    // test uses.
    for (const auto& move : moves) {
        QTest::keyClick(cells, move.key);
        EXPECT_EQ(grid->currentCell(), move.cell) << QKeySequence(move.key).toString().toStdString();
    }

    // The current cell wears the ring on its edge; the others do not.
    settleEvents();
    // The image is in device pixels and cellRect() in logical ones, so a point is multiplied by
    // the ratio before it is looked up.
    const QImage shown = cells->viewport()->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const auto edge = [&](int cell) {
        const QRect rect = grid->cellRect(cell);
        // One pixel in from the left edge at half height: on the ring if there is one, otherwise
        // on the cell's own content.
        return shown.pixelColor(QPoint(rect.left() + 1, rect.center().y()) * ratio);
    };
    const QColor primary = ZunoContextExtension::colorScheme(cells).primary;
    EXPECT_EQ(edge(3), primary);
    EXPECT_NE(edge(4), primary);
    world.snapInBothThemes(QStringLiteral("discovery_grid_keyboard_ring"), [] {});

    cells->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cells, Qt::Key_Return);
    // The detail page has to belong to the post with the same index as the ringed cell; the id is
    // read from the feed's state, which holds the order that the grid shows.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return world.location() ==
               QStringLiteral("/discovery/detail/") + *page->cubit().state().posts.at(3).id;
    })) << world.location().toStdString();
}

// A pane reached by Tab shows the kit's ring on its edge, as a control does; a click gives it none.
TEST(DiscoveryListKeys, TabRingsTheListAndAClickDoesNot) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Ringed")});
    DiscoveryPage* page = world.openTab();
    PostListView* list = contentOf(page)->list();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QColor primary = ZunoContextExtension::colorScheme(list).primary;
    // Repaints are queued, so events are settled before the grab; otherwise the image could still
    // show the ring from before the change of focus.
    const auto edge = [list] {
        settleEvents();
        const QImage shown = list->grab().toImage();
        return shown.pixelColor(QPoint(1, list->height() / 2) * shown.devicePixelRatio());
    };
    // Stands in for a click: the list gets the focus, but with the mouse as the reason.
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    EXPECT_NE(edge(), primary);
    // Focusing a widget that already has the focus sends no new event, so without this the Tab
    // reason would not reach the list.
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    EXPECT_EQ(edge(), primary);
    world.snapInBothThemes(QStringLiteral("discovery_list_keyboard_ring"), [] {});
}

TEST(DiscoveryPageFeed, PagesUntilTheEndAndAsksNoFurther) {
    DiscoveryScreensWorld world;
    for (int n = 0; n < 25; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Post %1").arg(n),
                                  .ageMinutes = n});
    }
    DiscoveryPage* page = world.openTab();
    PostListView* list = contentOf(page)->list();
    // Jumping to the end asks for the next page, which moves the end further down, so the jump is
    // repeated. The bound of 40 makes a feed that does not finish fail the test instead of hanging
    // it.
    for (int scroll = 0; scroll < 40 && !page->cubit().state().hasReachedMax; ++scroll) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        world.waitForLoad(page->cubit());
    }
    ASSERT_TRUE(page->cubit().state().hasReachedMax);
    EXPECT_EQ(list->posts().size(), 25);
    EXPECT_EQ(feedReads(world), 3) << "two full pages and the short one that ends the feed";

    // Starts the count anew. Going up and back to the end would ask for another page if
    // hasReachedMax were not respected.
    world.community.backend.clearRequests();
    list->verticalScrollBar()->setValue(0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settleEvents();
    EXPECT_EQ(feedReads(world), 0);
    // The list holds 25 posts but widgets for a few of them, so a long feed does not grow in
    // memory with each page.
    EXPECT_LE(list->itemCount(), 8) << "only the entries near the viewport exist";
}

TEST(DiscoveryPageFeed, TheTitleFollowsEveryChangeOfLanguage) {
    DiscoveryScreensWorld world;
    DiscoveryPage* page = world.openTab();
    // The same header is kept through the loop, so the title has to change in place; a page that
    // only picked the language up when rebuilt would fail.
    const auto* header = page->findChild<ZunoHeader*>(QStringLiteral("discoveryHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Discovery"));
    // Includes Arabic, which is written from right to left, and returns to English last, so the
    // change back is tested too.
    for (const char* tag : {"de", "ar", "fr", "en"}) {
        switchLanguage(world.root.get(), QString::fromLatin1(tag));
        // The expected title comes from the language's own table, so a reworded translation does
        // not break the test.
        EXPECT_EQ(header->titleLabel()->text(),
                  lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag)))->discovery())
            << tag;
    }
}

TEST(DiscoveryPageFeed, ARefreshKeepsThePostsUntilTheNewFirstPageReplacesThem) {
    DiscoveryScreensWorld world;
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Old"), .ageMinutes = 5});
    DiscoveryPage* page = world.openTab();
    PromptsDiscoveryContent* content = contentOf(page);
    // Added after the page has loaded, so only a new read can bring it in.
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("New"), .ageMinutes = 1});
    // The delay opens a gap between the key press and the answer, in which the old posts must
    // still be there.
    world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                     {.delay = 600ms, .times = 1});
    content->list()->viewport()->setFocus();
    // F5 is the keyboard's way to refresh. It is sent to the viewport, the part of the list that
    // has just been given the focus.
    QTest::keyClick(content->list()->viewport(), Qt::Key_F5);
    settleEvents();
    EXPECT_TRUE(content->isRefreshing());
    EXPECT_EQ(content->list()->posts().size(), 1);
    EXPECT_TRUE(content->list()->isVisible()) << "the list stays while the first page loads again";
    ASSERT_TRUE(world.waitFor([content] { return !content->isRefreshing(); }));
    EXPECT_EQ(content->list()->posts().size(), 2);
    // The new page replaces the old posts instead of being added to them: two posts, with the
    // newer one first.
    EXPECT_EQ(content->list()->posts().first().highlight, QStringLiteral("New"));
}

TEST(DiscoveryPageFeed, SearchesTrimmedOnceAndLeavingSearchReloadsOnce) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId,
                              .highlight = QStringLiteral("A cat in a hat"),
                              .image = world.pictureUrl(0)});
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("A dog"), .ageMinutes = 1});
    DiscoveryPage* page = world.openTab();
    PromptsDiscoveryContent* content = contentOf(page);
    tap(world.find<QWidget>(QStringLiteral("discoverySearchButton")));
    EXPECT_TRUE(content->isSearchMode());
    EXPECT_EQ(content->grid()->cellCount(), 2) << "the loaded posts, nothing reloaded; the page was the last";

    world.community.backend.clearRequests();
    // The spaces have to go before the search: the state holds "cat", and the one read is made for
    // that.
    content->searchField()->setText(QStringLiteral("  cat  "));
    tap(world.find<QWidget>(QStringLiteral("searchSubmitButton")));
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    EXPECT_EQ(page->cubit().state().searchQuery, QStringLiteral("cat"));
    EXPECT_EQ(feedReads(world), 1);
    EXPECT_EQ(page->cubit().state().posts.size(), 1);

    // Pressing submit again with unchanged text must not reload; the count of 1 above stays.
    tap(world.find<QWidget>(QStringLiteral("searchSubmitButton")));
    EXPECT_EQ(feedReads(world), 1) << "the same text asks nothing";

    world.community.backend.clearRequests();
    // Leaving the search drops its query, so the full feed has to be loaded again, in one read.
    // Both posts are back afterwards.
    tap(world.find<QWidget>(QStringLiteral("searchBackButton")));
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    EXPECT_FALSE(content->isSearchMode());
    EXPECT_EQ(feedReads(world), 1);
    EXPECT_EQ(page->cubit().state().posts.size(), 2);
}

TEST(DiscoveryPageFeed, ALikeThatFailsIsRolledBack) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId, .highlight = QStringLiteral("Like me")});
    DiscoveryPage* page = world.openTab();
    PostItem* item = contentOf(page)->list()->itemAt(0);
    ASSERT_NE(item, nullptr);
    // The delay leaves time to see the heart filled before the refusal arrives.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_likes"),
                                     {.status = 500, .delay = 300ms});
    tap(item->reactionButton());
    // The count goes up at once, before the backend has answered. The entry is fetched again by
    // index, since the list may have rebuilt it.
    EXPECT_EQ(contentOf(page)->list()->itemAt(0)->reactionButton()->countText(), QStringLiteral("1"));
    // isLiked is optional, and a missing value counts as not liked, so the wait ends however the
    // rollback writes it.
    ASSERT_TRUE(
        world.waitFor([page] { return !page->cubit().state().posts.first().isLiked.value_or(false); }));
    // The count and the heart have to go back together; undoing one of them would leave the entry
    // contradicting itself.
    EXPECT_EQ(contentOf(page)->list()->itemAt(0)->reactionButton()->countText(), QStringLiteral("0"));
    EXPECT_FALSE(contentOf(page)->list()->itemAt(0)->reactionButton()->isLiked());
}

TEST(DiscoveryPageFeed, AResizeAcrossTheBreakpointKeepsTheSearchAndTheFilters) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId,
                              .highlight = QStringLiteral("Food post"),
                              .topics = {QStringLiteral("Food")}});
    DiscoveryPage* page = world.openTab();
    // Set through the page's cubit, since the way these values are entered does not matter here,
    // only that they survive.
    page->cubit().updateFilters({QStringLiteral("Food")}, {});
    world.waitForLoad(page->cubit());
    contentOf(page)->setSearchMode(true);
    page->cubit().search(QStringLiteral("food"));
    world.waitForLoad(page->cubit());
    world.community.backend.clearRequests();
    // Crosses the layout's breakpoint down and up again, with events settled in between so that
    // both layouts are really applied.
    world.root->resize(480, 900);
    settleEvents();
    world.root->resize(800, 1000);
    settleEvents();
    // The same pointer shows that the page was kept and not built anew; a new page would start
    // with its own state and a new load.
    EXPECT_EQ(world.find<DiscoveryPage>(QStringLiteral("discoveryPage")), page);
    EXPECT_TRUE(contentOf(page)->isSearchMode());
    EXPECT_EQ(page->cubit().state().selectedCategories, QStringList{QStringLiteral("Food")});
    EXPECT_EQ(page->cubit().state().searchQuery, QStringLiteral("food"));
    EXPECT_EQ(feedReads(world), 0);
}

TEST(DiscoveryPageTryRecipe, AnAskPostOpensTheChatAndARecipePostTheRecipeWithEmptiedPictures) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId,
                              .highlight = QStringLiteral("Ask"),
                              .ageMinutes = 1,
                              .userPrompt = QStringLiteral("Why is the sky blue?"),
                              .mode = QStringLiteral("ask")});
    world.community.seedPost({.userId = world.community.benId,
                              .highlight = QStringLiteral("Recipe"),
                              .ageMinutes = 2,
                              .userPrompt = QStringLiteral("My cat ") + QChar(Recipe::kIngredientMark) +
                                            QStringLiteral(" in ") + QChar(Recipe::kIngredientMark),
                              .mode = QStringLiteral("mix"),
                              .ingredients = recipeSlots(world.pictureUrl(1))});
    DiscoveryPage* page = world.openTab();
    PostItem* ask = contentOf(page)->list()->itemAt(0);
    ASSERT_NE(ask, nullptr);
    // A question goes to the chat with its prompt already typed, not yet sent.
    tap(ask->tryRecipeButton());
    EXPECT_EQ(world.location(), QStringLiteral("/home"));
    EXPECT_EQ(world.engine->state().prefilledInputText, QStringLiteral("Why is the sky blue?"));

    world.router->router().go(QStringLiteral("/discovery"));
    settleEvents();
    // The tab was left and entered again, so the pointer from before must not be used; the page is
    // looked up anew.
    page = world.find<DiscoveryPage>(QStringLiteral("discoveryPage"));
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    const CommunityPost recipePost = page->cubit().state().posts.at(1);
    const std::optional<Recipe> recipe = PostItem::createRecipeFromPost(recipePost);
    ASSERT_TRUE(recipe);
    // The prompt splits at its two marks into "My cat ", the photo, " in " and the style. The
    // second mark ends the prompt, and no empty text part follows it.
    ASSERT_EQ(recipe->parts.size(), 4);
    EXPECT_EQ(std::get<TextPart>(recipe->parts.at(0)).text, QStringLiteral("My cat "));
    const Ingredient photo = std::get<IngredientPart>(recipe->parts.at(1)).ingredient;
    EXPECT_EQ(photo.id, QStringLiteral("photo"));
    EXPECT_TRUE(photo.value.isNull()) << "the user brings their own picture";
    EXPECT_EQ(photo.placeholder, QStringLiteral("a photo"));
    // Only the picture is emptied. A text ingredient keeps the author's value as a starting point.
    EXPECT_EQ(std::get<IngredientPart>(recipe->parts.at(3)).ingredient.value.toString(),
              QStringLiteral("neon"));
    // The second entry may lie below the view, where it has no widget to tap.
    contentOf(page)->list()->verticalScrollBar()->setValue(
        contentOf(page)->list()->verticalScrollBar()->maximum());
    settleEvents();
    PostItem* recipeItem = contentOf(page)->list()->itemAt(1);
    ASSERT_NE(recipeItem, nullptr);
    tap(recipeItem->tryRecipeButton());
    EXPECT_EQ(world.location(), QStringLiteral("/recipe"));
}

TEST(DiscoveryFilterSheet, AppliesOnlyWhatApplyHandsOverAndResetAloneChangesNothing) {
    DiscoveryScreensWorld world;
    world.community.seedPost({.userId = world.community.benId,
                              .highlight = QStringLiteral("Tagged"),
                              .topics = {QStringLiteral("Food")},
                              .hashtags = {QStringLiteral("pasta"), QStringLiteral("dinner")}});
    DiscoveryPage* page = world.openTab();
    // The hashtags come in a read of their own, after or beside the feed. The sheet is opened only
    // once both tags are known, so that their chips are there to tap.
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().availableHashtags.size() == 2; }));
    tap(world.find<QWidget>(QStringLiteral("discoveryFilterButton")));
    auto* sheet = world.find<QWidget>(QStringLiteral("filterSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), qRound(world.root->height() * 0.7));
    // Each tap toggles the chip: on, off, on. An odd number leaves it selected and shows that a
    // repeated choice is neither doubled nor stuck.
    for (int times = 0; times < 3; ++times) {
        tap(sheet->findChild<QWidget*>(QStringLiteral("filterChip_Food")));
    }
    tap(sheet->findChild<QWidget*>(QStringLiteral("filterChip_#pasta")));
    world.snapInBothThemes(QStringLiteral("discovery_filter_sheet"), [] {});
    world.community.backend.clearRequests();
    tap(sheet->findChild<QWidget*>(QStringLiteral("applyFiltersButton")));
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    EXPECT_EQ(page->cubit().state().selectedCategories, QStringList{QStringLiteral("Food")});
    // The chip is named with a "#", but the tag is kept without it, as the posts have it.
    EXPECT_EQ(page->cubit().state().selectedHashtags, QStringList{QStringLiteral("pasta")});
    // A topic and a hashtag were chosen, and both reach the feed in a single read when applied.
    EXPECT_EQ(feedReads(world), 1);

    tap(world.find<QWidget>(QStringLiteral("discoveryFilterButton")));
    sheet = world.find<QWidget>(QStringLiteral("filterSheet"));
    ASSERT_NE(sheet, nullptr);
    tap(sheet->findChild<QWidget*>(QStringLiteral("filterResetButton")));
    // The key goes to the widget that has the focus, as a real key press would, or to the sheet if
    // none has.
    QTest::keyClick(sheet->window()->focusWidget() ? sheet->window()->focusWidget() : sheet, Qt::Key_Escape);
    // Ends the sheet if it is still there after Escape, so that the check below runs after it was
    // left without Apply.
    if (ZunoBottomSheet* open = ZunoBottomSheet::of(sheet)) {
        open->finish(false);
    }
    settleEvents();
    EXPECT_EQ(page->cubit().state().selectedCategories, QStringList{QStringLiteral("Food")})
        << "closing discards";

    tap(world.find<QWidget>(QStringLiteral("discoveryFilterButton")));
    sheet = world.find<QWidget>(QStringLiteral("filterSheet"));
    tap(sheet->findChild<QWidget*>(QStringLiteral("filterResetButton")));
    // Cleared after the reset and before Apply, so the single read counted below belongs to Apply.
    world.community.backend.clearRequests();
    tap(sheet->findChild<QWidget*>(QStringLiteral("applyFiltersButton")));
    ASSERT_TRUE(world.waitForLoad(page->cubit()));
    // Reset followed by Apply is what empties the filters. The sheet holds its choices to itself
    // until then.
    EXPECT_TRUE(page->cubit().state().selectedCategories.isEmpty());
    EXPECT_TRUE(page->cubit().state().selectedHashtags.isEmpty());
    EXPECT_EQ(feedReads(world), 1);
}

TEST(DiscoveryMoreOptions, HidesAPostAndBlocksItsAuthorOnceStored) {
    DiscoveryScreensWorld world;
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Ben one"), .ageMinutes = 1});
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Ben two"), .ageMinutes = 2});
    world.community.seedPost(
        {.userId = world.community.adaId, .highlight = QStringLiteral("Ada"), .ageMinutes = 3});
    DiscoveryPage* page = world.openTab();
    PostItem* first = contentOf(page)->list()->itemAt(0);
    ASSERT_NE(first, nullptr);
    tap(first->header()->moreOptionsButton());
    ASSERT_NE(world.find<QWidget>(QStringLiteral("moreOptionsSheet")), nullptr);
    world.snapInBothThemes(QStringLiteral("discovery_more_options"), [] {});
    tap(world.find<QWidget>(QStringLiteral("moreOptions_hide")));
    // Hiding takes this one post away; Ben's other post stays, unlike after a block.
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().posts.size() == 2; }));
    EXPECT_TRUE(world.toastMessages().isEmpty()) << "hiding says nothing";

    // The hidden post was the first, so index 0 is now Ben's second one.
    tap(contentOf(page)->list()->itemAt(0)->header()->moreOptionsButton());
    tap(world.find<QWidget>(QStringLiteral("moreOptions_block")));
    // The message is the sign that the block has been stored, so the list and the table are
    // checked only after it.
    ASSERT_TRUE(world.waitFor([&world] { return !world.toastMessages().isEmpty(); }));
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("User blocked")});
    // Two posts were left, one by each author. The block removes Ben's without a reload by hand,
    // and Ada's stays.
    EXPECT_EQ(page->cubit().state().posts.size(), 1);
    EXPECT_EQ(page->cubit().state().posts.first().highlight, QStringLiteral("Ada"));
    EXPECT_EQ(world.community.countRows(QStringLiteral("select count(*) from community_blocks")), 1);
}

TEST(DiscoveryMoreOptions, BlockingAPostWithoutAuthorShowsNothingAndAFailedBlockSaysWhy) {
    DiscoveryScreensWorld world;
    DiscoveryPage* page = world.openTab();
    auto feed = std::make_shared<FeedCubit>(world.community.adaRepository);
    CommunityPost authorless;
    authorless.id = QStringLiteral("p1");
    // Settles the next sheet's answer in advance, so the call can be awaited without a tap. It has
    // to be set again before each sheet.
    Sheets::setNextResult(QStringLiteral("block"));
    awaitTask(DiscoveryOverlays::showMoreOptions(page, authorless, feed));
    settleEvents();
    // Without an author there is nobody to block, so the choice ends quietly instead of with an
    // error.
    EXPECT_TRUE(world.toastMessages().isEmpty());

    CommunityPost authored = authorless;
    authored.user = CommunityUser{.id = world.community.benId};
    // Another repository without a signed-in user, so the same choice gets past the author check
    // and fails in the repository.
    auto signedOut = std::make_shared<FeedCubit>(world.community.signedOutRepository);
    Sheets::setNextResult(QStringLiteral("block"));
    awaitTask(DiscoveryOverlays::showMoreOptions(page, authored, signedOut));
    settleEvents();
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Error: Exception: User not authenticated")});
    // The cubits were made by this test and not by the page, so the test closes them.
    feed->close();
    signedOut->close();
}

// What the backend refuses is told in plain words; its own words stay in the log.
TEST(DiscoveryMoreOptions, RefusalsOfTheBackendAreToldInPlainWords) {
    DiscoveryScreensWorld world;
    DiscoveryPage* page = world.openTab();
    auto feed = std::make_shared<FeedCubit>(world.community.adaRepository);
    CommunityPost unknown;
    // A well-formed id that no post here has. The request therefore gets as far as the backend and
    // is refused there.
    unknown.id = QStringLiteral("00000000-0000-4000-8000-000000000000");
    unknown.user = CommunityUser{.id = world.community.benId};
    Sheets::setNextResult(QStringLiteral("hide"));
    awaitTask(DiscoveryOverlays::showMoreOptions(page, unknown, feed));
    settleEvents();
    ASSERT_FALSE(world.toastMessages().isEmpty());
    // Toasts add up over the test, so the last one is read.
    EXPECT_EQ(world.toastMessages().last(), QStringLiteral("Something went wrong, please try again"));
    // Two answers are prepared because a report passes through two steps: the sheet of options and
    // then the dialog of reasons.
    Sheets::setNextResult(QStringLiteral("report"));
    Dialogs::setNextAnswer(QStringLiteral("spam"));
    awaitTask(DiscoveryOverlays::showMoreOptions(page, unknown, feed));
    settleEvents();
    EXPECT_EQ(world.toastMessages().last(), QStringLiteral("Failed to submit report"));
    // The message alone would not prove that nothing was filed, so the table is counted too.
    EXPECT_EQ(world.community.countRows(QStringLiteral("select count(*) from community_reports")), 0);
    feed->close();
}

TEST(DiscoveryReportDialogs, FilesAFixedOrAWrittenReasonTrimmedAndRefusesABlankOne) {
    DiscoveryScreensWorld world;
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Spammy"), .ageMinutes = 1});
    world.community.seedPost(
        {.userId = world.community.benId, .highlight = QStringLiteral("Rude"), .ageMinutes = 2});
    DiscoveryPage* page = world.openTab();
    tap(contentOf(page)->list()->itemAt(0)->header()->moreOptionsButton());
    tap(world.find<QWidget>(QStringLiteral("moreOptions_report")));
    ASSERT_NE(world.find<ZunoAlertDialog>(QStringLiteral("reportPostDialog")), nullptr);
    // The dialog stays open while the window is resized, so it has to lay itself out again for the
    // narrow width.
    for (const int width : {800, 480}) {
        world.root->resize(width, 1000);
        settleEvents();
        const QString name = QStringLiteral("discovery_report_dialog_%1").arg(width);
        // Runs in each theme, since a text that reads well on a dark panel may vanish on a light
        // one. The dialog is looked up at that moment.
        world.snapInBothThemes(name, [&] {
            TextContrast::expectReadable(world.find<ZunoAlertDialog>(QStringLiteral("reportPostDialog")),
                                         name);
        });
    }
    tap(world.find<QWidget>(QStringLiteral("reportReason_spam")));
    ASSERT_TRUE(world.waitFor([&world] { return !world.toastMessages().isEmpty(); }));
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Report submitted")});
    // The button is named by its key, "spam", while the table gets the worded reason, "Spam".
    EXPECT_EQ(world.community.countRows(
                  QStringLiteral("select count(*) from community_reports where reason = 'Spam'")),
              1);
    // A reported post leaves the reporter's feed, so one of two remains, and index 0 below is
    // "Rude".
    EXPECT_EQ(page->cubit().state().posts.size(), 1);

    tap(contentOf(page)->list()->itemAt(0)->header()->moreOptionsButton());
    tap(world.find<QWidget>(QStringLiteral("moreOptions_report")));
    tap(world.find<QWidget>(QStringLiteral("reportReason_other")));
    auto* details = world.find<ZunoAlertDialog>(QStringLiteral("reportDetailsDialog"));
    ASSERT_NE(details, nullptr);
    auto* field = details->findChild<ZunoTextField*>(QStringLiteral("reportDetailsField"));
    // Three spaces are not empty, so the check has to look at the trimmed text.
    field->setText(QStringLiteral("   "));
    tap(details->findChild<QWidget*>(QStringLiteral("reportDetailsSubmit")));
    EXPECT_NE(world.find<ZunoAlertDialog>(QStringLiteral("reportDetailsDialog")), nullptr)
        << "blank stays open";
    field->setText(QStringLiteral("  It insults people  "));
    world.snapInBothThemes(QStringLiteral("discovery_report_details_dialog"), [details] {
        TextContrast::expectReadable(details, QStringLiteral("report details"));
    });
    tap(details->findChild<QWidget*>(QStringLiteral("reportDetailsSubmit")));
    // Both posts have been reported by now, so an empty feed tells that the second report went
    // through.
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().posts.isEmpty(); }));
    // The row is found by the reason without its outer spaces, which proves that the trimmed text
    // was stored.
    EXPECT_EQ(world.community.countRows(QStringLiteral(
                  "select count(*) from community_reports where reason = 'It insults people'")),
              1);
}

TEST(DiscoveryReportDialogs, AFailedReportSaysWhy) {
    DiscoveryScreensWorld world;
    DiscoveryPage* page = world.openTab();
    auto signedOut = std::make_shared<FeedCubit>(world.community.signedOutRepository);
    CommunityPost post;
    post.id = QStringLiteral("p1");
    // Picks a fixed reason in advance, so the report goes straight to the repository, which has no
    // signed-in user.
    Dialogs::setNextAnswer(QStringLiteral("harassment"));
    awaitTask(DiscoveryOverlays::showReportDialog(page, post, PostActions::of(signedOut), {}));
    settleEvents();
    // A failure raised by the repository is shown with its text, while a refusal by the backend
    // gives only the first words, as in the test of plain words above.
    EXPECT_EQ(world.toastMessages(),
              QStringList{QStringLiteral("Failed to submit report: Exception: User not authenticated")});
    signedOut->close();
}

// Both report dialogs as the app shows them: opened from a page of the app's root, which holds the theme
// and texts inside the host's window. Every reason and every caption reads on the dialog in both themes.
TEST(DiscoveryReportDialogs, ReadOnTheirPanelsOverTheAppsRoot) {
    DiscoveryScreensWorld world;
    auto feed = std::make_shared<FeedCubit>(world.community.signedOutRepository);
    KitHarness app({800, 1000}, ZunoTheme::darkThemeData(), KitFrame::hostWindow);
    QWidget* page = app.add(new QWidget);
    app.root->show();
    settleEvents();
    CommunityPost post;
    post.id = QStringLiteral("p1");
    // Not awaited: the task stays suspended until the dialog is finished further down, and waiting
    // for it here would not return.
    detach(DiscoveryOverlays::showReportDialog(page, post, PostActions::of(feed), {}));
    settleEvents();
    auto* reasons = app.root->findChild<ZunoAlertDialog*>(QStringLiteral("reportPostDialog"));
    ASSERT_NE(reasons, nullptr);
    EXPECT_NE(LocalizationScope::find(reasons), nullptr) << "the dialog stands in the app's texts";
    for (const int width : {800, 480}) {
        app.root->resize(width, 1000);
        settleEvents();
        app.snapReadable(QStringLiteral("report_dialog_over_app_%1").arg(width), reasons);
    }
    // Answers the dialog directly. The same task then goes on and opens the second dialog.
    reasons->finish(QStringLiteral("other"));
    settleEvents();
    auto* details = app.root->findChild<ZunoAlertDialog*>(QStringLiteral("reportDetailsDialog"));
    ASSERT_NE(details, nullptr);
    // Some text in the field, so the screenshot and the readability check cover typed words and
    // not just the label.
    details->findChild<ZunoTextField*>(QStringLiteral("reportDetailsField"))->setText(QStringLiteral("Rude"));
    app.snapReadable(QStringLiteral("report_details_dialog_over_app"), details);
    // Cancelling lets the waiting task run to its end before the feed is closed and the harness
    // goes away.
    details->finish(QStringLiteral("cancel"));
    settleEvents();
    feed->close();
}

// The empty Imagine chat as the home page shows it, in a themed window of its own at `size`.
struct ImagineHost {
    ImagineHost(std::shared_ptr<HomeCubit> engine, QSize size) {
        root = std::make_unique<QWidget>();
        // The theme and the texts are put on the root before the content is built, so that they
        // are in place when its widgets look for them.
        theme = new ThemeScope(root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(root.get());
        // The page scrolls as in the app; with a resizable widget the chat follows the window's
        // width, which decides how many cards the strip shows.
        auto* scroll = new QScrollArea(root.get());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        state = new EmptyImagineChatState(std::move(engine));
        // The scroll area takes ownership of the widget and is itself a child of the root.
        scroll->setWidget(state);
        (new QVBoxLayout(root.get()))->addWidget(scroll);
        root->resize(size);
        root->show();
        settleEvents();
    }

    // Searches the tree at each call and returns null if there is no strip, so callers check it
    // first.
    FeaturedPostsStrip* strip() const { return root->findChild<FeaturedPostsStrip*>(); }

    // Owns the whole tree. The two pointers below only refer into it and are invalid once it is
    // gone.
    std::unique_ptr<QWidget> root;
    ThemeScope* theme = nullptr;
    EmptyImagineChatState* state = nullptr;
};

// Sweeps the strip from its start to its end: the cards in view stand 12 apart, each 320 less the gap
// wide but the ones at the ends of the view, which are squeezed to no less than 220 less the gap, with
// their parts inside their panels. The first card is whole at the start and the last one at the end.
void expectCardsSqueezedAtTheEdges(FeaturedPostsStrip* strip) {
    // The gap is part of the card's step, half on each side: 320 - 12 = 308 for a whole card and
    // 220 - 12 = 208 for the narrowest.
    constexpr int kWhole = FeaturedPostsStrip::kCardWidth - FeaturedPostsStrip::kCardGap;
    constexpr int kNarrowest = FeaturedPostsStrip::kShrunkCardWidth - FeaturedPostsStrip::kCardGap;
    QScrollBar* bar = strip->carousel()->horizontalScrollBar();
    // Without room to scroll the sweep would visit one position and prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the cards fit the strip: nothing to squeeze";
    // At rest the first card starts half a gap in, at 6, and has its full width of 308.
    EXPECT_EQ(strip->cards().first()->geometry(), QRect(FeaturedPostsStrip::kCardGap / 2, 0, kWhole, 350));
    const int viewWidth = strip->carousel()->viewport()->width();
    // Moves on by 23 pixels, a step that does not divide the card's 320 and so meets the cards at
    // many different positions. The limit makes the end itself a stop: with a maximum of 100 the
    // offsets are 0, 23, 46, 69, 92 and 100, where the break ends the loop.
    for (int offset = 0;; offset = std::min(offset + 23, bar->maximum())) {
        bar->setValue(offset);
        QList<PostCard*> shown;
        for (PostCard* card : strip->cards()) {
            if (card->isVisible()) {
                shown.append(card);
            }
        }
        ASSERT_FALSE(shown.isEmpty());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRect box = shown.at(i)->geometry();
            // A single visible card is both first and last, so it may be squeezed as well.
            const bool atAnEnd = i == 0 || i == shown.size() - 1;
            EXPECT_GE(box.width(), kNarrowest) << "offset " << offset;
            EXPECT_LE(box.width(), kWhole) << "offset " << offset;
            if (!atAnEnd) {
                EXPECT_EQ(box.width(), kWhole) << "offset " << offset << ": only the end cards shrink";
            }
            if (i > 0) {
                // The gap has to hold next to a squeezed card too. As right() is the last pixel
                // inside, one more is subtracted.
                EXPECT_EQ(box.left() - shown.at(i - 1)->geometry().right() - 1, FeaturedPostsStrip::kCardGap)
                    << "offset " << offset;
            }
            const QRect panel = shown.at(i)->rect().adjusted(PostCard::kInset, PostCard::kInset,
                                                             -PostCard::kInset, -PostCard::kInset);
            // The parts are checked at each offset, because a card's content has to be laid out
            // again when its width changes.
            for (QWidget* part : shown.at(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (part->isVisible()) {
                    EXPECT_TRUE(panel.contains(part->geometry())) << part->objectName().toStdString();
                }
            }
        }
        // The visible cards have to fill the view up to half a gap at both ends; squeezing a card
        // must not leave a hole at the edge.
        EXPECT_LE(shown.first()->geometry().left(), FeaturedPostsStrip::kCardGap / 2);
        EXPECT_GE(shown.last()->geometry().right() + 1, viewWidth - FeaturedPostsStrip::kCardGap / 2);
        if (offset == bar->maximum()) {
            break;
        }
    }
    // At the end the last card is whole again. In a view of 800 it starts at 800 - 320 + 6 = 486
    // and ends at 794, half a gap before the edge.
    EXPECT_EQ(
        strip->cards().last()->geometry(),
        QRect(viewWidth - FeaturedPostsStrip::kCardWidth + FeaturedPostsStrip::kCardGap / 2, 0, kWhole, 350));
    settleEvents();
}

// The parameter sizes the window that holds the strip, as for the page above.
class FeaturedStripSizes : public ::testing::TestWithParam<QSize> {};

TEST_P(FeaturedStripSizes, ShowsTheCardsTheFailureWithTryAgainOrTheSpinnerForNoPosts) {
    DiscoveryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    for (int n = 0; n < 4; ++n) {
        world.community.seedPost({.userId = world.community.benId,
                                  .highlight = QStringLiteral("Featured %1").arg(n),
                                  .ageMinutes = n,
                                  .image = world.pictureUrl(n % 3)});
    }
    // Fails one read only, so the first load shows the failure and the one behind "Try again"
    // succeeds.
    world.community.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/community_posts"),
                                     {.status = 500, .times = 1});
    {
        // The inner block destroys this window before the next one is built, so the two strips do
        // not load at the same time.
        ImagineHost host(world.engine, GetParam());
        FeaturedPostsStrip* strip = host.strip();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(world.waitFor([strip] { return !strip->failureText().isEmpty(); }));
        EXPECT_EQ(strip->failureText(), QStringLiteral("Something went wrong, please try again"));
        ::snapInBothThemes(host.root.get(), host.theme, QStringLiteral("featured_strip_failed_%1").arg(size),
                           [] {});

        tap(strip->tryAgainButton());
        ASSERT_TRUE(world.waitFor([strip] { return strip->cards().size() == 4; }));
        ASSERT_TRUE(world.waitFor([&host] { return picturesArrived(host.root.get()); }));
        for (PostCard* card : strip->cards()) {
            // Cards in the strip share one height, so prompt and tags are left out and not merely
            // hidden: the card has no such blocks.
            EXPECT_EQ(card->height(), FeaturedPostsStrip::kHeight);
            EXPECT_EQ(card->promptBlock(), nullptr);
            EXPECT_EQ(card->tagsBlock(), nullptr);
        }
        ::snapInBothThemes(host.root.get(), host.theme, QStringLiteral("featured_strip_%1").arg(size), [] {});
        expectCardsSqueezedAtTheEdges(strip);
        // The sweep may have brought cards into view whose pictures are still loading.
        ASSERT_TRUE(world.waitFor([&host] { return picturesArrived(host.root.get()); }));
        ::snapInBothThemes(host.root.get(), host.theme,
                           QStringLiteral("featured_strip_scrolled_%1").arg(size), [] {});
    }

    // Before any post is published the read finds none: the strip gives way and its spinner stops, so
    // nothing promises posts that are not coming and nothing keeps the window repainting.
    world.community.backend.executeSql(QStringLiteral("update public.community_posts set published = false"));
    // A new window is needed because the strip in the first one already had its posts.
    ImagineHost again(world.engine, GetParam());
    FeaturedPostsStrip* strip = again.strip();
    ASSERT_NE(strip, nullptr);
    auto* spinner = strip->findChild<ZunoLoading*>(QStringLiteral("featuredPostsSpinner"));
    ASSERT_NE(spinner, nullptr);
    // isVisibleTo() asks whether the strip itself was hidden within its window, so the answer does
    // not depend on whether the window is on screen.
    ASSERT_TRUE(world.waitFor([strip] { return !strip->isVisibleTo(strip->window()); }))
        << "the strip waits for posts that are not coming";
    EXPECT_FALSE(strip->showsSpinner());
    EXPECT_FALSE(spinner->isVisibleTo(strip->window()));
    // Hidden and stopped are two things: an animation can run on in a hidden widget, so the
    // turning is checked on its own.
    EXPECT_FALSE(spinner->isTurning()) << "the hidden spinner still turns";
    settleEvents();
    ::snapInBothThemes(again.root.get(), again.theme, QStringLiteral("featured_strip_empty_%1").arg(size),
                       [] {});
}

// The widths differ, so each instance gets a name of its own, and the screenshots, which carry the
// width too, do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Windows, FeaturedStripSizes, ::testing::Values(QSize(800, 1000), QSize(480, 900)),
                         [](const auto& info) { return std::to_string(info.param.width()); });

}  // namespace
