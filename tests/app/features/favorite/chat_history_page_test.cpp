// The history tab against the local backend and a real box on the device: what the list shows in each
// state, the cards, the filters, pulling to refresh and deleting, with screenshots of each state.

#include "features/favorite/page/chat_history_page.h"

#include "features/favorite/detail/chat_detail_view.h"
#include "features/favorite/widgets/chat_history_list_item.h"
#include "features/favorite/widgets/chat_history_stats_line.h"
#include "features/favorite/widgets/chat_history_view.h"
#include "features/favorite/widgets/chat_search_field.h"
#include "features/favorite/widgets/history_chip.h"
#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/attachment_thumbnail_list.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/markdown_view.h"
#include "shared/widgets/pull_to_refresh.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_loading.h"

#include "app/features/favorite/chat_history_screens_world.h"
#include "support/outside_markup.h"

#include <QGlyphRun>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

namespace {

using namespace std::chrono_literals;

// Gives the first label of that name below the widget, or "(none)" if it is missing or hidden, so
// that a comparison fails with a readable value instead of a crash. A label counts as hidden too
// when a parent between it and the window is hidden. The widget passed in must not be null.
QString shownText(const QWidget* within, const QString& name) {
    const auto* label = within->findChild<QLabel*>(name);
    return label && label->isVisibleTo(within->window()) ? label->text() : QStringLiteral("(none)");
}

// Keeps the order of the view's cards, so comparing the result with a list checks filtering and
// sorting at once. A card that is merely scrolled out of sight still counts, because clipping does
// not change isVisibleTo.
QStringList cardIds(const ChatHistoryView* view) {
    QStringList ids;
    for (const ChatHistoryListItem* card : view->cards()) {
        if (card->isVisibleTo(view)) {
            ids.append(card->chat().chatId);
        }
    }
    return ids;
}

// Null counts as not shown, so a negative check passes both for a widget that was hidden and for
// one that was not created.
bool shown(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->window());
}

// The assertion ends just this helper, not the test that called it. Events are settled after the
// click so that the caller's next check sees its effect.
void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settleEvents();
}

// Every shown single-line label is as wide as its text, and each lies within the window across.
void expectHistoryTextsWhole(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // A label that wraps may rightly be narrower than its text on one line, so it is left out.
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->wordWrap()) {
            continue;
        }
        // Labels inside a sideways-scrolling chip row may lie beyond the window's edge.
        if (label->objectName() == QLatin1String("chipLabel")) {
            continue;
        }
        // Measures with the label's own font: a text that needs 120 pixels in a label 100 wide is
        // reported as cut.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->objectName().toStdString() << " is cut: " << label->text().toStdString();
        // Positions are taken relative to the root and judged across only, since cards further
        // down a scrolling list may lie below the window. QRect's right edge is left plus width
        // minus one, so a label filling a window 420 wide ends at 419.
        const QRect onScreen(label->mapTo(root, QPoint(0, 0)), label->size());
        EXPECT_TRUE(onScreen.left() >= 0 && onScreen.right() <= root->width())
            << label->objectName().toStdString() << " lies outside the window";
    }
}

// Three cloud chats of Ada's with 42 messages between them, and one of Ben's she must not see.
void seedThreeCloudChats(ChatHistoryScreensWorld& world) {
    // The three times fix the results of later tests: latest first gives Rome, Oslo, Taxes, and
    // Rome alone falls on the world's current day, so it alone passes the filter for today.
    world.seedCloudChat(QStringLiteral("chat-rome"), QStringLiteral("Trip to Rome"),
                        QStringLiteral("2025-03-20T09:00:00Z"));
    world.seedCloudChat(QStringLiteral("chat-oslo"), QStringLiteral("Trip to Oslo"),
                        QStringLiteral("2025-03-18T09:00:00Z"));
    world.seedCloudChat(QStringLiteral("chat-taxes"), QStringLiteral("Taxes"),
                        QStringLiteral("2025-03-01T09:00:00Z"));
    // The counts add up to the 42 messages that the stats line must show, and they differ so that
    // sorting by message count has one clear order.
    const QList<std::pair<const char*, int>> counts = {
        {"chat-rome", 20}, {"chat-oslo", 12}, {"chat-taxes", 10}};
    for (const auto& [chat, count] : counts) {
        for (int n = 0; n < count; ++n) {
            // Even numbers are the user's lines and odd ones the assistant's. The number also
            // serves as the minute, padded to two digits: 5 gives 10:05. With at most 20 messages
            // a chat it stays below 60.
            world.seedCloudMessage(QString::fromLatin1(chat),
                                   n % 2 ? QStringLiteral("assistant") : QStringLiteral("user"),
                                   QStringLiteral("%1 line %2").arg(QString::fromLatin1(chat)).arg(n),
                                   QStringLiteral("2025-03-01T10:%1:00Z").arg(n, 2, 10, QLatin1Char('0')));
        }
    }
    // The doubled quote is SQL's way to write one quote inside a text. If this chat leaked into
    // Ada's list, the stats line would count four conversations and the lists of card ids would
    // not match.
    world.backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title) values "
                                            "('chat-ben', '%1', 'Ben''s chat')")
                                 .arg(world.benId));
}

// The parameter is the window size, so each test of this suite runs once in the wide and once in
// the narrow layout.
class ChatHistoryPageSizes : public ::testing::TestWithParam<QSize> {};

TEST_P(ChatHistoryPageSizes, ShowsTheSpinnerWhileLoadingThenNothingToShowAndPullingReloadsTheDevice) {
    ChatHistoryScreensWorld world(GetParam());
    // The width goes into the screenshot names, which keeps the runs for the two sizes from
    // writing over each other.
    const QString size = QString::number(GetParam().width());
    // Holds back one answer long enough for the loading state to be seen. Limited to a single
    // request, the delay does not slow the reload further down.
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
                           BackendFault{.delay = 1500ms, .times = 1});
    // Other tests call openHistoryTab and find the list loaded when it returns. Here the route is
    // entered directly, to catch the page while it is still waiting.
    world.router->router().go(QStringLiteral("/chat-history"));
    // One round of events builds the page without waiting out the delay.
    QCoreApplication::processEvents();
    auto* page = world.find<ChatHistoryPage>(QStringLiteral("chatHistoryPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->cubit().state().isLoading);
    EXPECT_TRUE(shown(world.find<ZunoLoading>(QStringLiteral("chatHistorySpinner"))));
    EXPECT_FALSE(shown(world.find<ChatSearchField>(QStringLiteral("chatSearchField"))));
    EXPECT_FALSE(shown(world.find<QWidget>(QStringLiteral("chatHistoryHeader"))));
    world.snapInBothThemes(QStringLiteral("chat_history_loading_%1").arg(size), [] {});

    ASSERT_TRUE(world.waitFor([page] { return !page->cubit().state().isLoading; }));
    // The wait above watches the cubit's state; the widgets still need their events handled before
    // they can be checked against it.
    settleEvents();
    auto* empty = world.find<EmptyStateWidget>(QStringLiteral("chatHistoryEmpty"));
    ASSERT_TRUE(shown(empty));
    EXPECT_EQ(empty->shownMessage(), QStringLiteral("Nothing to show"));
    // With no chats at all there is nothing to search or filter, so the controls go as well. That
    // differs from a search without a match, where they must stay so that the user can change the
    // query.
    for (const char* hidden :
         {"chatHistoryHeader", "chatSearchField", "pinnedHeader", "chatHistorySpinner"}) {
        EXPECT_FALSE(shown(world.find<QWidget>(QString::fromLatin1(hidden)))) << hidden;
    }
    EXPECT_FALSE(shown(page->view()->scrollArea()->verticalScrollBar())) << "no stray scroll bar";
    world.snapInBothThemes(QStringLiteral("chat_history_empty_%1").arg(size),
                           [&] { expectHistoryTextsWhole(world.root.get()); });

    // A chat stored on this device only comes in with the pull.
    world.storeLocally(
        world.localChat(QStringLiteral("local-1"), QStringLiteral("Kept here"), true, 2, world.ago(2h)));
    ChatHistoryView* view = page->view();
    QWidget* viewport = view->scrollArea()->viewport();
    // The last argument leaves the button pressed, so the pull can be inspected midway. It starts
    // at height 40 and goes 40 down, which is why the release below is sent at height 80.
    ChatHistoryScreensWorld::drag(viewport, QPoint(viewport->width() / 2, 40), QPoint(0, 40), false);
    EXPECT_TRUE(view->pullToRefresh()->isPulling());
    EXPECT_TRUE(shown(view->pullToRefresh()->indicator()));
    {
        // Names the left button as the one that changed and no button as still held, as a real
        // release of the last button does.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(viewport->width() / 2.0, 80),
                            QPointF(viewport->mapToGlobal(QPoint(viewport->width() / 2, 80))), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    settleEvents();
    EXPECT_FALSE(view->pullToRefresh()->isPulling())
        << "a pull shorter than the trigger distance does nothing";
    // The stored chat is still absent, which shows that the short pull started no reload.
    EXPECT_TRUE(page->cubit().state().savedChatHistories.isEmpty());

    // The distance is built from the widget's own threshold, so the test still pulls far enough if
    // that value changes. The 4 pixels sideways stand for a hand that does not move quite
    // straight.
    ChatHistoryScreensWorld::drag(viewport, QPoint(viewport->width() / 2, 40),
                                  QPoint(4, PullToRefresh::kTriggerDistance + 20));
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().savedChatHistories.size() == 1; }));
    settleEvents();
    EXPECT_EQ(cardIds(view), QStringList({"local-1"}));
    EXPECT_FALSE(shown(world.find<QWidget>(QStringLiteral("chatHistoryEmpty"))));
}

// GoogleTest pairs sizes and tests when the program starts, so tests of this suite written further
// down run for both sizes too.
INSTANTIATE_TEST_SUITE_P(Windows, ChatHistoryPageSizes,
                         ::testing::Values(ChatHistoryScreensWorld::kDesktop,
                                           ChatHistoryScreensWorld::kNarrow),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Joined with a plain "x", because a test name may not hold spaces or
                             // punctuation.
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// Types `text` into the search field, as the user does.
void typeQuery(ChatHistoryScreensWorld& world, const QString& text) {
    // Selecting everything first makes the new text replace the old: "zanzibar" typed after "oslo"
    // gives "zanzibar", not both. An empty text would press no key and leave the field as it was,
    // so tests empty it with the clear button.
    auto* edit = world.find<QLineEdit>(QStringLiteral("chatSearchEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    settleEvents();
}

// Null when there is no chip of that name. The helpers shown and tap cope with that; a direct call
// on the result does not.
HistoryChip* chip(ChatHistoryScreensWorld& world, const char* name) {
    return world.find<HistoryChip>(QString::fromLatin1(name));
}

TEST_P(ChatHistoryPageSizes, SearchesFiltersSortsAndResetsTheCloudChats) {
    ChatHistoryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    seedThreeCloudChats(world);
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    ChatHistoryView* view = page->view();
    // A reference to the live cubit, so state() read after a tap gives the state that the tap left
    // behind.
    const ChatHistoryCubit& cubit = page->cubit();
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome", "chat-oslo", "chat-taxes"}));
    EXPECT_EQ(shownText(world.root.get(), QStringLiteral("statsSummary")),
              QStringLiteral("3 conversations • 42 messages"));
    EXPECT_FALSE(shown(chip(world, "resetFiltersButton")));
    EXPECT_FALSE(shown(world.find<QWidget>(QStringLiteral("statsPrivateIcon")))) << "cloud chats are public";

    typeQuery(world, QStringLiteral("oslo"));
    EXPECT_EQ(cubit.state().searchQuery, QStringLiteral("oslo"));
    EXPECT_EQ(cardIds(view), QStringList({"chat-oslo"}));
    // Any active filter changes the wording from totals to a share of the whole list.
    EXPECT_EQ(shownText(world.root.get(), QStringLiteral("statsSummary")),
              QStringLiteral("Showing 1 of 3 conversations"));
    EXPECT_TRUE(shown(chip(world, "resetFiltersButton")));

    typeQuery(world, QStringLiteral("zanzibar"));
    auto* noMatch = world.find<EmptyStateWidget>(QStringLiteral("chatHistoryNoMatch"));
    ASSERT_TRUE(shown(noMatch));
    EXPECT_EQ(noMatch->shownMessage(), QStringLiteral("No chats found matching \"zanzibar\""));
    EXPECT_TRUE(cardIds(view).isEmpty());
    EXPECT_TRUE(shown(world.find<ChatSearchField>(QStringLiteral("chatSearchField"))));
    EXPECT_TRUE(shown(world.find<QWidget>(QStringLiteral("filterAndSortControls"))));
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->maximum(), 0) << "the box fills the rest of the view";
    world.snapInBothThemes(QStringLiteral("chat_history_no_match_%1").arg(size),
                           [&] { expectHistoryTextsWhole(world.root.get()); });

    tap(world.find<QWidget>(QStringLiteral("chatSearchClear")));
    EXPECT_TRUE(cubit.state().searchQuery.isEmpty());
    EXPECT_FALSE(shown(world.find<QWidget>(QStringLiteral("chatHistoryNoMatch"))));
    EXPECT_EQ(cardIds(view).size(), 3);

    // The current sort chip flips its direction, also on the whole list; "Reset" shows for the sort alone.
    HistoryChip* updated = chip(world, "sortChip_updatedAt");
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->arrow(), HistoryChip::Arrow::down);
    // Kept before the tap so that the check can demand the exact reverse: Rome, Oslo, Taxes must
    // turn into Taxes, Oslo, Rome.
    const QStringList latestFirst = cardIds(view);
    tap(updated);
    EXPECT_TRUE(cubit.state().sortAscending);
    EXPECT_EQ(updated->arrow(), HistoryChip::Arrow::up);
    EXPECT_TRUE(shown(chip(world, "resetFiltersButton")));
    EXPECT_EQ(cardIds(view), QStringList(latestFirst.rbegin(), latestFirst.rend())) << "oldest first";
    // The lower case "trip" occurs in no message, just as "Trip" in two titles, so the match must
    // ignore case. The direction set before still holds: Oslo of 18 March comes ahead of Rome of
    // the 20th.
    typeQuery(world, QStringLiteral("trip"));
    EXPECT_EQ(cardIds(view), QStringList({"chat-oslo", "chat-rome"}));
    // Another chip sorts by its own criterion, latest or largest first.
    tap(chip(world, "sortChip_messageCount"));
    EXPECT_EQ(cubit.state().sortCriteria, ChatHistorySortCriteria::messageCount);
    // The list was ascending a moment ago; choosing another criterion goes back to descending, so
    // Rome with 20 messages leads Oslo with 12.
    EXPECT_FALSE(cubit.state().sortAscending);
    EXPECT_EQ(chip(world, "sortChip_updatedAt")->arrow(), HistoryChip::Arrow::none);
    EXPECT_FALSE(chip(world, "sortChip_updatedAt")->isSelected());
    EXPECT_TRUE(chip(world, "sortChip_messageCount")->isSelected());
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome", "chat-oslo"}));
    tap(chip(world, "sortChip_messageCount"));
    EXPECT_EQ(cardIds(view), QStringList({"chat-oslo", "chat-rome"}));
    // Clearing the field drops the query alone. Sorting by message count, ascending, stays in
    // force and is undone by the reset further down.
    tap(world.find<QWidget>(QStringLiteral("chatSearchClear")));

    // Privacy chips pass the new value of the tapped chip and the other's current one.
    tap(chip(world, "privateChip"));
    EXPECT_FALSE(cubit.state().showPrivateChats);
    EXPECT_TRUE(cubit.state().showPublicChats);
    EXPECT_EQ(cardIds(view).size(), 3);
    tap(chip(world, "publicChip"));
    EXPECT_FALSE(cubit.state().showPublicChats);
    EXPECT_TRUE(cardIds(view).isEmpty());
    EXPECT_FALSE(shown(world.find<QWidget>(QStringLiteral("chatHistoryNoMatch"))))
        << "without a query the list area is simply empty";
    // Both kinds are switched on again, or the date check that follows would start from an empty
    // list.
    tap(chip(world, "publicChip"));
    tap(chip(world, "privateChip"));

    tap(chip(world, "dateChip_today"));
    EXPECT_EQ(cubit.state().dateFilter, ChatHistoryDateFilter::today);
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome"}));
    // A copy, not a reference: compared with a reference to the cubit's state, the state would
    // just be compared with itself.
    const ChatHistoryState before = cubit.state();
    tap(chip(world, "dateChip_today"));
    EXPECT_EQ(cubit.state(), before) << "the selected date chip changes nothing";

    // Query, date and sorting now all differ from their defaults, so one tap on reset has to
    // restore each of them.
    typeQuery(world, QStringLiteral("trip"));
    tap(chip(world, "resetFiltersButton"));
    EXPECT_EQ(cubit.state().searchQuery, QString());
    EXPECT_EQ(cubit.state().dateFilter, ChatHistoryDateFilter::all);
    EXPECT_EQ(cubit.state().sortCriteria, ChatHistorySortCriteria::updatedAt);
    EXPECT_FALSE(shown(chip(world, "resetFiltersButton")));
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome", "chat-oslo", "chat-taxes"}));
    EXPECT_EQ(world.find<QLineEdit>(QStringLiteral("chatSearchEdit"))->text(), QStringLiteral("trip"))
        << "the field keeps what was typed";

    // A card opens the chat's detail view above the tabs.
    ChatHistoryListItem* oslo = view->cards().at(1);
    QTest::mouseClick(oslo, Qt::LeftButton, Qt::NoModifier, QPoint(oslo->width() / 2, oslo->height() / 2));
    settleEvents();
    // The route puts "chat-" before the id, and this id itself begins with "chat-", hence the
    // doubled word.
    EXPECT_EQ(world.location(), QStringLiteral("/chat-history/chat-chat-oslo"));
}

TEST_P(ChatHistoryPageSizes, ShowsTheDevicesChatsWithThumbnailsPrivacyAndActiveFilters) {
    ChatHistoryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    // The ages are chosen for the labels and the order: 3 hours, 36 hours and 8 days, none of them
    // in order of storing. The photos chat is stored with the flag false where the diary has true,
    // so the privacy texts below cannot come from the flag alone.
    world.storeLocally(world.localChat(
        QStringLiteral("local-photos"), QStringLiteral("Holiday photos"), false, 3, world.ago(36h),
        {world.imageAttachment(QStringLiteral("beach.png"), QColor(30, 144, 255)),
         world.imageAttachment(QStringLiteral("dunes.png"), QColor(240, 180, 60))}));
    world.storeLocally(
        world.localChat(QStringLiteral("local-diary"), QStringLiteral("My diary"), true, 5, world.ago(3h)));
    world.storeLocally(world.localChat(QStringLiteral("local-recipes"), QStringLiteral("Weeknight recipes"),
                                       false, 2, world.ago(24h * 8)));
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    QWidget* viewport = page->view()->scrollArea()->viewport();
    // Chats kept on the device join the list with a pull, so the test pulls before it looks for
    // them.
    ChatHistoryScreensWorld::drag(viewport, QPoint(viewport->width() / 2, 30), QPoint(0, 120));
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().savedChatHistories.size() == 3; }));
    settleEvents();
    ChatHistoryView* view = page->view();
    EXPECT_EQ(cardIds(view), QStringList({"local-diary", "local-photos", "local-recipes"}));

    const QList<ChatHistoryListItem*> cards = view->cards();
    ChatHistoryListItem* diary = cards.at(0);
    ChatHistoryListItem* photos = cards.at(1);
    EXPECT_EQ(shownText(diary, QStringLiteral("privacyIndicatorText")), QStringLiteral("Private"));
    EXPECT_EQ(shownText(diary, QStringLiteral("privacyBadgeText")), QStringLiteral("Local Only"));
    // The cloud answered and holds none of them: a chat it does not hold is on this computer only.
    EXPECT_EQ(shownText(photos, QStringLiteral("privacyIndicatorText")), QStringLiteral("Private"));
    EXPECT_EQ(shownText(photos, QStringLiteral("privacyBadgeText")), QStringLiteral("Local Only"));
    // 36 hours hold one whole day, which reads "Yesterday". The recipes are 8 days old, too old
    // for a count of days, and show their date instead: 20 March less 8 days is the 12th.
    EXPECT_EQ(shownText(photos, QStringLiteral("lastActivityLabel")), QStringLiteral("Yesterday"));
    EXPECT_EQ(shownText(cards.at(2), QStringLiteral("lastActivityLabel")), QStringLiteral("Mar 12, 2025"));
    EXPECT_EQ(shownText(photos, QStringLiteral("messageCountLabel")), QStringLiteral("3 Messages"));
    EXPECT_EQ(shownText(photos, QStringLiteral("attachmentCount")), QStringLiteral("2"));
    EXPECT_NE(photos->findChild<QWidget*>(QStringLiteral("attachmentImageIcon")), nullptr);
    auto* thumbnails = photos->findChild<AttachmentThumbnailList*>(QStringLiteral("chatThumbnails"));
    ASSERT_NE(thumbnails, nullptr);
    EXPECT_EQ(thumbnails->shownAttachments().size(), 2);
    // A card without attachments does not create these widgets at all, so the check is for null,
    // not for hidden.
    EXPECT_EQ(diary->findChild<QWidget*>(QStringLiteral("attachmentIndicator")), nullptr);
    EXPECT_EQ(diary->findChild<QWidget*>(QStringLiteral("chatThumbnails")), nullptr);
    // Compares the two styles directly: a private card is raised to 4 against 1 for a public one,
    // and its name is drawn semi-bold in the accent colour.
    const PrivacyColors privateStyle = PrivacyColors::of(true, diary);
    EXPECT_EQ(privateStyle.elevation, 4);
    EXPECT_EQ(privateStyle.nameWeight, 600);
    EXPECT_EQ(privateStyle.nameColor, privateStyle.accent);
    EXPECT_EQ(PrivacyColors::of(false, diary).elevation, 1);

    // The thumbnail lies on the card, so this tap must be used up by the thumbnail, which answers
    // with a toast.
    tap(thumbnails->slotWidgets().first());
    EXPECT_EQ(world.toastMessages(), QStringList({"Image: beach.png"}));
    EXPECT_EQ(world.location(), QStringLiteral("/chat-history")) << "a thumbnail tap does not open the chat";

    // All three chats date from March, so the filter is active without removing any. That is why
    // the summary reads "Showing 3 of 3" and not the plain totals.
    tap(chip(world, "dateChip_thisMonth"));
    tap(chip(world, "sortChip_name"));
    // The first tap chose sorting by name, which starts descending; this second one turns it round
    // to Holiday, My, Weeknight.
    tap(chip(world, "sortChip_name"));
    EXPECT_EQ(cardIds(view), QStringList({"local-photos", "local-diary", "local-recipes"}));
    EXPECT_EQ(shownText(world.root.get(), QStringLiteral("statsSummary")),
              QStringLiteral("Showing 3 of 3 conversations"));
    EXPECT_EQ(shownText(world.root.get(), QStringLiteral("statsPrivateCount")), QStringLiteral("3"));
    // Chats with attachments are counted here, not the attachments: the photos chat holds two
    // files and adds one.
    EXPECT_EQ(shownText(world.root.get(), QStringLiteral("statsAttachmentCount")), QStringLiteral("1"));
    EXPECT_TRUE(shown(chip(world, "resetFiltersButton")));
    // The toast from the thumbnail tap would otherwise appear in the screenshots.
    world.toasts->dismissAll();
    EXPECT_EQ(page->view()->scrollArea()->verticalScrollBar()->maximum(), 0)
        << "three cards fit without scrolling";
    world.snapInBothThemes(QStringLiteral("chat_history_three_cards_%1").arg(size),
                           [&] { expectHistoryTextsWhole(world.root.get()); });

    // The chips must fit within the greatest height the view allows its pinned header, at both
    // window widths.
    EXPECT_LE(world.find<QWidget>(QStringLiteral("pinnedHeader"))->height(),
              ChatHistoryView::kPinnedMaxExtent);
}

// A change of language reaches the whole tab at once: the header, the chips and the cards; in Arabic the
// card's date is drawn in a face that has its letters.
TEST(ChatHistoryPage, TheHeaderChipsAndCardsFollowAChangeOfLanguage) {
    ChatHistoryScreensWorld world;
    world.storeLocally(
        world.localChat(QStringLiteral("local-diary"), QStringLiteral("My diary"), true, 2, world.ago(3h)));
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    QWidget* viewport = page->view()->scrollArea()->viewport();
    ChatHistoryScreensWorld::drag(viewport, QPoint(viewport->width() / 2, 30), QPoint(0, 120));
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().savedChatHistories.size() == 1; }));
    settleEvents();
    // The function below reads the first card without checking it; with no card it would work on a
    // null pointer.
    ASSERT_EQ(page->view()->cards().size(), 1);
    // Looks every widget up afresh on each call, so it stays valid if a change of language
    // rebuilds cards or chips. The order of the texts must match the expected list in the loop.
    const auto shownTexts = [&] {
        return QStringList{
            world.find<ZunoHeader>(QStringLiteral("chatHistoryHeader"))->titleLabel()->text(),
            shownText(chip(world, "privateChip"), QStringLiteral("chipLabel")),
            shownText(chip(world, "sortChip_name"), QStringLiteral("chipLabel")),
            shownText(page->view()->cards().value(0), QStringLiteral("privacyIndicatorText")),
            shownText(page->view()->cards().value(0), QStringLiteral("lastActivityLabel")),
        };
    };
    // The languages follow each other directly, so each step must replace the texts of the one
    // before, and English last shows that the way back works too.
    for (const char* tag : {"de", "ar", "fr", "en"}) {
        switchLanguage(world.root.get(), QString::fromLatin1(tag));
        // The expected words come from the app's own tables. The test thus checks that the widgets
        // follow the language, whatever the translations say.
        const std::unique_ptr<AppLocalizations> texts =
            lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag)));
        EXPECT_EQ(shownTexts(), (QStringList{texts->chatHistory(), texts->privateKey(), texts->nameLabel(),
                                             texts->privateKey(), texts->today()}))
            << tag;
    }
    switchLanguage(world.root.get(), QStringLiteral("ar"));
    const auto* date =
        page->view()->cards().value(0)->findChild<QLabel*>(QStringLiteral("lastActivityLabel"));
    ASSERT_NE(date, nullptr);
    // Lays out the label's text in the label's font without painting, which gives access to the
    // glyphs chosen, including those from substitute fonts. The layout must be ended before it has
    // glyph runs to give.
    QTextLayout layout(date->text(), date->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph 0 is by convention a font's sign for a missing character, usually drawn as an empty
    // box.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        EXPECT_FALSE(run.glyphIndexes().contains(0)) << "a letter of the date shows as a box";
    }
    world.snapInBothThemes(QStringLiteral("chat_history_arabic"), [] {});
    switchLanguage(world.root.get(), QStringLiteral("en"));
}

TEST(ChatHistoryPage, PinsTheFiltersAtTheTopWhileALongListScrolls) {
    ChatHistoryScreensWorld world(ChatHistoryScreensWorld::kNarrow);
    // Chat n is n hours old, so "local-00" is the first card and "local-11" the last. Every third
    // one is private, which mixes both card styles in the screenshot.
    for (int n = 0; n < 12; ++n) {
        world.storeLocally(world.localChat(QStringLiteral("local-%1").arg(n, 2, 10, QLatin1Char('0')),
                                           QStringLiteral("Chat %1").arg(n), n % 3 == 0, 2,
                                           world.ago(std::chrono::hours(n))));
    }
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    QWidget* viewport = page->view()->scrollArea()->viewport();
    ChatHistoryScreensWorld::drag(viewport, QPoint(viewport->width() / 2, 30), QPoint(0, 120));
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().savedChatHistories.size() == 12; }));
    settleEvents();
    QScrollBar* bar = page->view()->scrollArea()->verticalScrollBar();
    // If the list fitted the window, nothing would scroll and the checks below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    auto* pinned = world.find<QWidget>(QStringLiteral("pinnedHeader"));
    // Remembered so that the end of the test can show that scrolling back to the top restores this
    // very position.
    const int restingTop = pinned->y();
    EXPECT_GT(restingTop, 0) << "below the search field at first";
    // The header folds away as a result of this jump, which may change the layout. The position is
    // therefore compared with the maximum again after the events are settled.
    bar->setValue(bar->maximum());
    settleEvents();
    EXPECT_EQ(bar->value(), bar->maximum()) << "folding the header does not move the end of the list";
    EXPECT_EQ(world.find<ZunoHeader>(QStringLiteral("chatHistoryHeader"))->visibleExtent(), 0);
    EXPECT_EQ(pinned->y(), 0);
    const ChatHistoryListItem* last = page->view()->cards().last();
    // Measured relative to the viewport, so it tells where the card lies in the visible part of
    // the list and not within its whole length.
    const QRect lastOnScreen(last->mapTo(viewport, QPoint(0, 0)), last->size());
    EXPECT_LE(lastOnScreen.bottom(), viewport->height()) << "the last card can be scrolled fully into view";
    world.snapInBothThemes(QStringLiteral("chat_history_scrolled_420"),
                           [&] { expectHistoryTextsWhole(world.root.get()); });
    // Scrolling back up a little brings the header back over the list, the filters pinned below it.
    bar->setValue(bar->maximum() - 200);
    settleEvents();
    // The filters must sit exactly at the lower edge of the part of the header that shows, with
    // neither a gap nor an overlap.
    EXPECT_EQ(pinned->y(), world.find<ZunoHeader>(QStringLiteral("chatHistoryHeader"))->visibleExtent());
    EXPECT_GT(pinned->y(), 0);
    bar->setValue(0);
    settleEvents();
    EXPECT_EQ(pinned->y(), restingTop);
}

TEST_P(ChatHistoryPageSizes, DeletingAsksFirstAndReportsTheOutcome) {
    ChatHistoryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    seedThreeCloudChats(world);
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    ChatHistoryView* view = page->view();
    // This pointer is used until the dialog is cancelled, so a refused deletion has to keep the
    // card itself alive.
    ChatHistoryListItem* rome = view->cards().first();
    const QPoint middle(rome->width() / 2, rome->height() / 2);

    // A short drag springs back without asking.
    ChatHistoryScreensWorld::drag(rome, middle, QPoint(-rome->width() / 5, 0));
    EXPECT_EQ(rome->dragOffset(), 0);
    EXPECT_TRUE(Dialogs::history().isEmpty());

    // Dragged past the threshold, the card shows the delete background and, released, the dialog.
    ChatHistoryScreensWorld::drag(rome, middle, QPoint(-rome->width() / 2, 0), false);
    EXPECT_GE(rome->dragOffset(), rome->width() * ChatHistoryListItem::kDismissFraction);
    EXPECT_TRUE(shown(rome->findChild<QWidget*>(QStringLiteral("chatDeleteIcon"))));
    world.snapInBothThemes(QStringLiteral("chat_history_card_dragged_%1").arg(size), [] {});
    {
        // The point where the drag ended. Released elsewhere, the card could read the jump as
        // further movement.
        const QPoint end = middle - QPoint(rome->width() / 2, 0);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(end), QPointF(rome->mapToGlobal(end)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rome, &release);
    }
    settleEvents();
    auto* dialog = world.find<ZunoAlertDialog>(QStringLiteral("deleteChatDialog"));
    ASSERT_TRUE(shown(dialog));
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history().first().title, QStringLiteral("Delete Chat"));
    EXPECT_EQ(Dialogs::history().first().texts, QStringList({"Are you sure you want to delete this chat?"}));
    // These are the keys of the actions, not the words on the buttons; actionButton and
    // setNextAnswer take the same keys.
    EXPECT_EQ(Dialogs::history().first().actions, QStringList({"cancel", "delete"}));
    world.snapInBothThemes(QStringLiteral("chat_history_delete_dialog_%1").arg(size), [] {});
    tap(dialog->actionButton(QStringLiteral("cancel")));
    EXPECT_EQ(rome->dragOffset(), 0);
    EXPECT_EQ(cardIds(view).size(), 3);
    // Asks the database itself, since a card still on screen would not prove that the row was left
    // alone.
    EXPECT_EQ(
        world.backend.selectRows(QStringLiteral("select id from public.chat_sessions where id = 'chat-rome'"))
            .size(),
        1);
    EXPECT_TRUE(world.toastMessages().isEmpty());

    // Confirmed with the Delete key on the focused card.
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    ChatHistoryListItem* oslo = view->cards().at(1);
    oslo->setFocus();
    QTest::keyClick(oslo, Qt::Key_Delete);
    // The deletion goes through the backend, so its outcome is waited for. Comparing the whole
    // list also demands that no other toast is showing.
    ASSERT_TRUE(world.waitFor([&] { return world.toastMessages() == QStringList({"Chat deleted"}); }));
    settleEvents();
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome", "chat-taxes"}));
    EXPECT_TRUE(
        world.backend.selectRows(QStringLiteral("select id from public.chat_sessions where id = 'chat-oslo'"))
            .isEmpty());

    // The backend refuses: the card comes back with the failure toast.
    world.backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/chat_sessions"),
                           BackendFault{.status = 500});
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    // With Oslo removed, the second card is now Taxes.
    ChatHistoryListItem* taxes = view->cards().at(1);
    ChatHistoryScreensWorld::drag(taxes, QPoint(taxes->width() / 2, taxes->height() / 2),
                                  QPoint(-taxes->width() / 2, 0));
    ASSERT_TRUE(
        world.waitFor([&] { return world.toastMessages() == QStringList({"Failed to delete chat"}); }));
    settleEvents();
    EXPECT_EQ(cardIds(view), QStringList({"chat-rome", "chat-taxes"}));
    // Reads the same card object as before the drag: the failed deletion must slide it back, not
    // leave it swiped aside.
    EXPECT_EQ(taxes->dragOffset(), 0);
}

// A chat's title and answer come from the backend, where the answer is the gateway's text: markup in them
// shows as written on the card, its tooltip and the chat's page, and no file it names is read.
TEST(ChatHistoryPage, MarkupInAChatTitleAndAnswerShowsAsWrittenAndReadsNothing) {
    ChatHistoryScreensWorld world;
    OutsideMarkup markup;
    // The same markup serves as title and as answer, so one chat covers the card, its tooltip and
    // the detail page.
    world.seedCloudChat(QStringLiteral("chat-markup"), markup.text(), QStringLiteral("2025-03-20T09:00:00Z"));
    world.seedCloudMessage(QStringLiteral("chat-markup"), QStringLiteral("assistant"), markup.text(),
                           QStringLiteral("2025-03-20T09:00:00Z"));
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->view()->cards().size(), 1);
    markup.expectShownAsWritten(*world.root, {"chatName"});
    world.snapInBothThemes(QStringLiteral("chat_history_markup"), [] {});

    // Pushed on top of the tab, which stays in the widget tree. The check that follows therefore
    // names the detail page's own title.
    world.router->router().pushNamed(QStringLiteral("chatHistoryDetail"),
                                     {{QStringLiteral("chatId"), QStringLiteral("chat-markup")}});
    settleEvents();
    auto* detail = world.find<ChatDetailView>(QStringLiteral("chatDetailView"));
    ASSERT_NE(detail, nullptr);
    // The messages are loaded after the page opens; before that there is no answer to look for.
    ASSERT_TRUE(world.waitFor([detail] { return !detail->isLoading(); }));
    settleEvents();
    markup.expectShownAsWritten(*world.root, {"chatDetailTitle"});
    // The chat has a single message, so the first markdown view found belongs to the answer.
    const auto* answer = detail->findChild<MarkdownView*>();
    ASSERT_NE(answer, nullptr);
    // The tags must be part of the plain text. Had they been taken as HTML, just the word "bold"
    // would remain.
    EXPECT_TRUE(answer->toPlainText().contains(u"<b>bold</b>")) << answer->toPlainText().toStdString();
    world.snapInBothThemes(QStringLiteral("chat_detail_markup"), [] {});
}

TEST(ChatHistoryPage, AFailedLoadSaysWhyInsteadOfNothingToShow) {
    ChatHistoryScreensWorld world;
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
                           BackendFault{.status = 503});
    ChatHistoryPage* page = world.openHistoryTab();
    ASSERT_NE(page, nullptr);
    // The same widget serves an empty list and a failed load; its message alone tells them apart.
    auto* empty = world.find<EmptyStateWidget>(QStringLiteral("chatHistoryEmpty"));
    ASSERT_TRUE(shown(empty));
    // Just the start is compared, since the rest carries the cause of the error.
    EXPECT_TRUE(empty->shownMessage().startsWith(QStringLiteral("Failed to load saved chat histories: ")))
        << empty->shownMessage().toStdString();

    // F5 reloads from the device like a pull.
    world.storeLocally(
        world.localChat(QStringLiteral("local-1"), QStringLiteral("Kept here"), true, 1, world.ago(1h)));
    // The key press is meant for the view itself, so it takes the focus first.
    page->view()->setFocus();
    QTest::keyClick(page->view(), Qt::Key_F5);
    ASSERT_TRUE(world.waitFor([page] { return page->cubit().state().savedChatHistories.size() == 1; }));
}

struct CardPreviewCase {
    const char* name;
    // Has no effect in a row without messages.
    QString lastContent;
    bool withAttachment;
    // Works as a switch: 0 gives an empty chat, and a number above 0 gives one message, not that
    // many.
    int messages;
    QString expected;
};

TEST(ChatHistoryListItem, PreviewsTheLastMessage) {
    // One character over the limit, to test both sides of it: 101 are cut to 100 plus three dots,
    // while exactly 100 stay as they are.
    const QString longText = QString(101, u'x');
    const QList<CardPreviewCase> cases = {
        {"long", longText, false, 1, QString(100, u'x') + QStringLiteral("...")},
        {"exactly100", QString(100, u'y'), false, 1, QString(100, u'y')},
        {"trimmed", QStringLiteral("  hello  "), false, 1, QStringLiteral("hello")},
        {"emptyWithAttachment", QStringLiteral("   "), true, 1, QStringLiteral("Attachment")},
        {"emptyWithout", QString(), false, 1, QStringLiteral("Empty Message")},
        {"noMessages", QString(), false, 0, QStringLiteral("No messages found for this chat")},
    };
    FakeClock clock;
    // A bare widget that belongs to no app window. The texts looked up through it are expected in
    // English.
    QWidget outside;
    for (const CardPreviewCase& row : cases) {
        SCOPED_TRACE(row.name);
        QList<UnifiedChatMessageModel> messages;
        if (row.messages > 0) {
            UnifiedChatMessageModel message =
                UnifiedChatMessageModel::fromUser(row.lastContent, {}, std::nullopt, clock);
            if (row.withAttachment) {
                message.attachments = {AttachmentModel::fromFile(QStringLiteral("a.png"),
                                                                 QStringLiteral("/tmp/a.png"), 3,
                                                                 QStringLiteral("image/png"), {}, clock)};
                // The message was created without attachments, so the flag has to be set along
                // with the list to keep the two in agreement.
                message.hasAttachments = true;
            }
            messages.append(message);
        }
        const ChatHistory chat =
            ChatHistory::create(QStringLiteral("c"), messages, {}, QStringLiteral("n"), clock);
        // Computed from the chat alone, so no card is needed. Spaces are trimmed before the text
        // is judged, which is why a message of three spaces counts as empty and falls back to
        // "Attachment".
        EXPECT_EQ(ChatHistoryListItem::previewText(chat, kitTexts(&outside)), row.expected);
    }
    // The one case that needs a real card: the empty name is replaced when the card is built, and
    // the tooltip shows the replacement.
    ChatHistoryListItem unnamed(ChatHistory::create(QStringLiteral("c"), {}, {}, QString(), clock), {},
                                clock);
    EXPECT_EQ(unnamed.findChild<QLabel*>(QStringLiteral("chatName"))->toolTip(),
              QStringLiteral("Unnamed Chat"));
}

// Counts spans of 24 hours, not calendar days as the date filters do: 23 hours before noon is the
// previous day, yet the label is "Today".
TEST(ChatHistoryListItem, LabelsTheLastActivityByWholeDays) {
    const Timestamp now = *Timestamp::parseIso8601(QStringLiteral("2025-03-20T12:00:00Z"));
    // Parts of a day are dropped towards zero. 36 hours are 1.5 days and count as 1; 167 hours
    // count as 6. A time 12 hours ahead is minus half a day and becomes 0, hence "Today", while 30
    // hours ahead gives minus 1.
    const QList<std::pair<std::chrono::hours, QString>> cases = {
        {std::chrono::hours(0), QStringLiteral("Today")},
        {std::chrono::hours(23), QStringLiteral("Today")},
        {std::chrono::hours(36), QStringLiteral("Yesterday")},
        {std::chrono::hours(72), QStringLiteral("3 days ago")},
        {std::chrono::hours(24 * 6 + 23), QStringLiteral("6 days ago")},
        {std::chrono::hours(24 * 8), QStringLiteral("Mar 12, 2025")},
        {std::chrono::hours(-12), QStringLiteral("Today")},
        {std::chrono::hours(-30), QStringLiteral("-1 days ago")},
    };
    QWidget outside;
    for (const auto& [age, label] : cases) {
        // The age is subtracted from now, so a negative age stands for a time in the future.
        EXPECT_EQ(ChatHistoryListItem::lastActivityLabel(now + -age, now, kitTexts(&outside)), label)
            << age.count();
    }
}

}  // namespace
