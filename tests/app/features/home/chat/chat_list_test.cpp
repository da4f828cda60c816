/*
 * Checks how chat messages become rows in ChatList. The grouping suite calls ChatListItems::decide
 * on bare message lists, and the progress test calls progressInputs directly, so neither needs a
 * widget. The ChatListTest fixture puts a real HomeCubit over a temporary encrypted box and shows
 * a ChatList inside a harness window. Its tests hand messages to the list and let events settle
 * before they read geometry or row widgets, because layout and engine answers may arrive through
 * the event loop. Tests that compare the list's messages with the engine's load the same messages
 * into both.
 */
#include "features/home/chat/chat_list.h"
#include "features/home/chat/chat_bubble.h"
#include "features/home/chat/chat_list_items.h"
#include "features/home/chat/research/deep_research_timeline_widget.h"
#include "features/home/chat/research/research_progress_widget.h"
#include "features/home/cubit/home_cubit.h"

#include "core/services/chat_history/chat_history_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "data/models/chat_history.h"
#include "platform/boxstore/box_store.h"

#include "app/features/home/chat/action_row_gap.h"
#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/png_bytes.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = ChatListItems::Kind;

// The metadata field stays unset when the object is empty, so a message without metadata differs
// from one holding an empty object. The time comes from a newly made FakeClock rather than the
// fixture's clock, which lets the parameter tables build messages without a fixture.
UnifiedChatMessageModel plainMessage(const QString& id, const QString& content, bool mine = false,
                                     QJsonObject metadata = {}) {
    UnifiedChatMessageModel message;
    message.id = id;
    message.content = content;
    message.isMine = mine;
    message.role = mine ? ChatRole::user : ChatRole::assistant;
    message.senderName = mine ? std::nullopt : std::optional<QString>(QStringLiteral("Assistant"));
    message.timestamp = FakeClock().now();
    if (!metadata.isEmpty()) {
        message.metadata = metadata;
    }
    return message;
}

// Works on its own copy of extra and inserts event_type last, so type wins over an event_type
// already in extra. Without a session the session_id key is absent altogether, which is what the
// grouping cases about missing ids rely on.
UnifiedChatMessageModel event(const QString& id, const QString& type,
                              std::optional<QString> session = std::nullopt, QJsonObject extra = {}) {
    extra.insert(QStringLiteral("event_type"), type);
    if (session) {
        extra.insert(QStringLiteral("session_id"), *session);
    }
    return plainMessage(id, QStringLiteral("Research event ") + id, false, extra);
}

// The fixed content text marks the message as a progress card, not its metadata: with empty
// metadata, as for p1 below, the message carries none and is still expected to give the letter p.
UnifiedChatMessageModel placeholder(const QString& id, QJsonObject metadata) {
    return plainMessage(id, QStringLiteral("research_progress_widget"), false, metadata);
}

struct GroupingCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores only.
    const char* name;
    QList<UnifiedChatMessageModel> messages;
    /// One letter per message: h hidden, b bubble, t timeline, p progress card.
    const char* kinds;
    /// The run of each timeline, in order.
    QList<QList<qsizetype>> runs;
};

// Writes the letters in message order, so a letter's position is the index of its message. The
// last branch takes whatever is not hidden, bubble or timeline; a kind added to the enum would
// read as p until it gets a branch here.
QString kindLetters(const QList<ChatListItems::Item>& items) {
    QString letters;
    for (const ChatListItems::Item& item : items) {
        letters += item.kind == Kind::hidden     ? u'h'
                   : item.kind == Kind::bubble   ? u'b'
                   : item.kind == Kind::timeline ? u't'
                                                 : u'p';
    }
    return letters;
}

class ChatListGrouping : public ::testing::TestWithParam<GroupingCase> {};

// In a stretch of neighbouring events of one session, the last event carries the timeline and
// those before it are hidden. The run is wider than the stretch: it lists the indices of the
// session's events across the whole chat. Only timeline items are collected, so the expected runs
// hold one entry for each t in the letters.
TEST_P(ChatListGrouping, FoldsResearchRunsAndHidesWhatIsDone) {
    const QList<ChatListItems::Item> items = ChatListItems::decide(GetParam().messages);
    EXPECT_EQ(kindLetters(items), QString::fromLatin1(GetParam().kinds));
    QList<QList<qsizetype>> runs;
    for (const ChatListItems::Item& item : items) {
        if (item.kind == Kind::timeline) {
            runs.append(item.sessionIndices);
        }
    }
    EXPECT_EQ(runs, GetParam().runs);
}

// Two events belong to the same session when these strings are equal; the ids have no other
// meaning here.
const QString kS1 = QStringLiteral("s1");
const QString kS2 = QStringLiteral("s2");

// In the one-session case the question at index 1 splits the events into 0 and 2 to 4. Index 0
// ends the first stretch and index 4 the second, giving tbhht, and both timelines list 0, 2, 3, 4.
// An event without an id joins the session beside it, so its run is 0, 1, yet it still gets a
// timeline of its own. In the last case the final summary hides the research_step and
// web_source_list messages, while the greeting stays a bubble: hbhb.
INSTANTIATE_TEST_SUITE_P(
    ChatList, ChatListGrouping,
    ::testing::Values(
        GroupingCase{"empty", {}, "", {}},
        GroupingCase{"one_session_gathers_its_events_from_anywhere",
                     {event("a", "session_start", kS1), plainMessage("q", "Question", true),
                      event("b", "source_discovery", kS1), event("c", "content_analysis", kS1),
                      event("d", "research_complete", kS1)},
                     "tbhht",
                     {{0, 2, 3, 4}, {0, 2, 3, 4}}},
        GroupingCase{"two_sessions_side_by_side",
                     {event("a", "session_start", kS1), event("b", "session_start", kS2)},
                     "tt",
                     {{0}, {1}}},
        GroupingCase{
            "no_session_ids_fold_the_run",
            {plainMessage("q", "Question", true), event("a", "session_start"), event("b", "source_discovery"),
             event("c", "final_summary"), plainMessage("r", "Thanks")},
            "bhhtb",
            {{1, 2, 3}}},
        GroupingCase{"an_event_without_id_takes_the_events_around_it",
                     {event("a", "session_start", kS1), event("b", "source_discovery")},
                     "tt",
                     {{0}, {0, 1}}},
        GroupingCase{
            "an_event_type_outside_the_set_is_a_bubble",
            {event("a", "session_start"), event("x", "knowledge_graph_update"), event("y", "made_up")},
            "htb",
            {{0, 1}}},
        GroupingCase{
            "placeholders_open_and_completed",
            {placeholder("p1", {}), placeholder("p2", {{QStringLiteral("research_completed"), true}}),
             placeholder("p3", {{QStringLiteral("research_completed"), false}})},
            "php",
            {}},
        GroupingCase{"leftovers_show_before_a_final_summary",
                     {plainMessage("l1", "Step text", false,
                                   {{QStringLiteral("event_type"), QStringLiteral("research_step")}}),
                      plainMessage("l2", "Other", false,
                                   {{QStringLiteral("event_type"), QStringLiteral("greeting")}})},
                     "bb",
                     {}},
        GroupingCase{
            "leftovers_hide_once_a_final_summary_exists",
            {plainMessage("l1", "Step text", false,
                          {{QStringLiteral("event_type"), QStringLiteral("research_step")}}),
             plainMessage("l2", "Other", false, {{QStringLiteral("event_type"), QStringLiteral("greeting")}}),
             plainMessage("l3", "Sources", false,
                          {{QStringLiteral("event_type"), QStringLiteral("web_source_list")}}),
             plainMessage("f", "The answer", false,
                          {{QStringLiteral("event_type"), QStringLiteral("strategy_summary")},
                           {QStringLiteral("is_final_summary"), true}})},
            "hbhb",
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback is decided for each key separately, not for the whole message. Steps and the
// current index may come from the list's copy while the source count comes from the engine's in
// the same result.
TEST(ChatListProgressInputs, TakeEachKeyFromTheEngineCopyFirst) {
    // The values differ from those of the engine copy further down, 4 sources against 7 and active
    // against unset, so each check tells which copy was read. The first step has no title on
    // purpose.
    const QJsonObject own{
        {QStringLiteral("steps"),
         QJsonArray{QJsonObject{}, QJsonObject{{QStringLiteral("title"), QStringLiteral("Read")}}}},
        {QStringLiteral("discovered_sources"), 4},
        {QStringLiteral("current_step_index"), 1},
        {QStringLiteral("is_research_active"), true},
        {QStringLiteral("current_step_title"), QStringLiteral("own title")}};
    const UnifiedChatMessageModel list = placeholder(QStringLiteral("p"), own);

    // Without an engine copy the list's own copy is the live one: a step without a title reads as empty.
    ResearchProgressWidget::Inputs inputs = ChatListItems::progressInputs(list, list);
    EXPECT_EQ(inputs.stepTitles, (QStringList{QString(), QStringLiteral("Read")}));
    EXPECT_EQ(inputs.researchStages, ResearchVocabulary::defaultStages());
    EXPECT_EQ(inputs.discoveredSources, 4);
    EXPECT_EQ(inputs.currentStepIndex, 1);
    EXPECT_TRUE(inputs.isActive);

    // An engine copy without steps: the steps come from the list's copy, untitled ones as "Step"; the flags
    // and texts only from the engine copy.
    UnifiedChatMessageModel live =
        placeholder(QStringLiteral("p"),
                    {{QStringLiteral("discovered_sources"), 7},
                     {QStringLiteral("research_stages"), QJsonObject{{QStringLiteral("Final Report"), false},
                                                                     {QStringLiteral("Planning"), true},
                                                                     {QStringLiteral("Extra"), true}}}});
    inputs = ChatListItems::progressInputs(list, live);
    // The same untitled step read as an empty string above. The word Step appears only when the
    // steps are borrowed from the list's copy.
    EXPECT_EQ(inputs.stepTitles, (QStringList{QStringLiteral("Step"), QStringLiteral("Read")}));
    EXPECT_EQ(inputs.discoveredSources, 7);
    // The engine copy has no current_step_index, so the 1 comes from the list's copy.
    EXPECT_EQ(inputs.currentStepIndex, 1);
    // The list's copy says true and has a title, but neither is borrowed: a missing flag in the
    // engine copy means inactive, and a missing title stays unset.
    EXPECT_FALSE(inputs.isActive);
    EXPECT_FALSE(inputs.currentStepTitle);
    // QJsonObject iterates its keys in sorted order, which would give Extra, Final Report,
    // Planning. The expected order therefore has to come from the known stages and not from the
    // JSON.
    const ResearchStages expected{{QStringLiteral("Planning"), true},
                                  {QStringLiteral("Final Report"), false},
                                  {QStringLiteral("Extra"), true}};
    EXPECT_EQ(inputs.researchStages, expected) << "known stages in run order, others after them";
}

// The chat engine on a real encrypted box for its chats, showing stored chats as the history does.
class ChatListTest : public ::testing::Test {
protected:
    // The adapters are registered before the box is opened, so stored values can be read and
    // written from the first access. The locator then hands out this already opened box. Each test
    // builds its own store in its own temporary folder, so chats saved by one test are not seen by
    // another.
    ChatListTest() {
        m_store.init(m_dir.filePath(QStringLiteral("boxes")));
        BoxRegistrar::registerAdapters(m_store);
        m_store.registerAdapter(std::make_shared<DurationAdapter>());
        const auto box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        m_locator.registerLazySingleton<Box>([box] { return box; });
        HomeCubit::Services services;
        services.chatHistory =
            std::make_shared<ChatHistoryService>(m_locator, clock, [] { return QStringLiteral("reader"); });
        services.screenshotFolder = m_dir.filePath(QStringLiteral("screenshots"));
        services.clock = &clock;
        engine = std::make_shared<HomeCubit>(std::move(services));
    }

    // The order matters. ChatList holds raw pointers to the engine and the clock, so the widgets
    // go first and the engine after them. Events are settled last, inside the body, because the
    // clock, the locator and the store are members and still exist here for work that was left
    // pending.
    ~ChatListTest() override {
        harness.root.reset();
        engine.reset();
        settleEvents();
    }

    // ASSERT returns from this helper only, so a failure is recorded but the calling test runs on.
    void showInEngine(const QList<UnifiedChatMessageModel>& messages) {
        const ChatHistory history =
            ChatHistory::create(QStringLiteral("chat-1"), messages, {}, QStringLiteral("Shown"), clock);
        ASSERT_EQ(failureOf(engine->startFromHistory(history)), nullptr);
    }

    // The size is that of the window around the list, not of the list. The window is shown and
    // events are settled before returning, so the viewport already has its real size when a test
    // hands over messages.
    ChatList* list(ChatList::Options options = {}, QSize size = {800, 600}) {
        harness.root->resize(size);
        auto* chatList = harness.add(new ChatList(engine.get(), options, &clock));
        harness.root->show();
        settleEvents();
        return chatList;
    }

    // Members are destroyed in reverse order, so the declaration order is a rule: the folder
    // outlives the store that keeps files in it, and the clock outlives the engine that points to
    // it.
    QTemporaryDir m_dir;
    BoxStore m_store;
    ServiceLocator m_locator;
    FakeClock clock;
    std::shared_ptr<HomeCubit> engine;
    KitHarness harness{{800, 600}};
};

// Ids follow the index, m0, m1 and so on, so a test can tell from a row's message whether it sits
// at the right place. Even indices are the user's messages.
QList<UnifiedChatMessageModel> longChat(int count) {
    QList<UnifiedChatMessageModel> messages;
    for (int i = 0; i < count; ++i) {
        messages.append(plainMessage(QStringLiteral("m%1").arg(i),
                                     QStringLiteral("Message %1 with a few words to wrap over lines.").arg(i),
                                     i % 2 == 0));
    }
    return messages;
}

TEST_F(ChatListTest, OnlyRowsNearTheViewportExist) {
    ChatList* chatList = list();
    chatList->setMessages(longChat(400));
    settleEvents();
    // Read after settling, since the loop further down uses it as its scroll step and the bottom
    // margin check measures against it.
    const int page = chatList->viewport()->height();
    EXPECT_GT(chatList->rowWidgetCount(), 0);
    // With 400 messages a list that built a widget for each would fail clearly. The bound is loose
    // because the number of rows depends on text height.
    EXPECT_LT(chatList->rowWidgetCount(), 40);
    EXPECT_NE(chatList->rowWidget(0), nullptr);
    EXPECT_EQ(chatList->rowWidget(399), nullptr);
    EXPECT_EQ(chatList->itemGeometry(0).top(), ChatList::kEdgeMargin);

    chatList->scrollToEnd();
    settleEvents();
    EXPECT_TRUE(chatList->isAtBottom(0));
    // The first row must be let go once it is far above the viewport, not merely moved out of
    // sight.
    EXPECT_EQ(chatList->rowWidget(0), nullptr);
    ASSERT_NE(chatList->rowWidget(399), nullptr);
    const QRect last = chatList->itemGeometry(399);
    // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to get the edge. The
    // gap follows the last item too, which is why both gap and margin lie below it.
    EXPECT_EQ(last.bottom() + 1 + ChatList::kItemGap + ChatList::kEdgeMargin, chatList->contentHeight());
    // itemGeometry is measured in the whole content, while the widget's geometry is relative to
    // the viewport. That is why this check compares with the page height and the one above with
    // the content height.
    EXPECT_EQ(chatList->rowWidget(399)->geometry().bottom() + 1,
              page - ChatList::kItemGap - ChatList::kEdgeMargin)
        << "the newest message sits above the bottom margins";
    EXPECT_EQ(static_cast<ChatBubble*>(chatList->rowWidget(399))->message().id, QStringLiteral("m399"));

    // Scrolling through the whole chat recycles the same few bubbles.
    QScrollBar* bar = chatList->verticalScrollBar();
    // Steps of half a page make neighbouring views overlap, so rows are handed on gradually as in
    // real scrolling. The loop stops before setting 0, so the top is set separately after it.
    for (int value = bar->maximum(); value > 0; value -= page / 2) {
        bar->setValue(value);
    }
    bar->setValue(0);
    settleEvents();
    // Counts the bubbles under the viewport whether or not they currently serve as a row, hence a
    // wider bound than the 40 for live rows.
    EXPECT_LT(chatList->viewport()->findChildren<ChatBubble*>().size(), 60);
    EXPECT_NE(chatList->rowWidget(0), nullptr);
    EXPECT_EQ(chatList->itemGeometry(0).top(), ChatList::kEdgeMargin);
    // Rows away from the viewport give null and are skipped. For the others, a reused bubble must
    // have both the message and the height of its new index; a stale one would fail here.
    for (qsizetype i = 0; i < 400; ++i) {
        if (QWidget* row = chatList->rowWidget(i)) {
            EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << i;
            EXPECT_EQ(static_cast<ChatBubble*>(row)->message().id, QStringLiteral("m%1").arg(i));
        }
    }
}

TEST_F(ChatListTest, HeaderAndFooterFrameTheMessages) {
    ChatList* chatList = list();
    auto* header = new QLabel(QStringLiteral("Header row"));
    header->setFixedHeight(50);
    chatList->setHeader(header);
    chatList->setFooter(new QWidget);
    chatList->setMessages(longChat(3));
    settleEvents();
    // The header pushes the messages down by its own height, and the edge margin comes after it:
    // the first row starts at 50 plus the margin.
    EXPECT_EQ(chatList->itemGeometry(0).top(), 50 + ChatList::kEdgeMargin);
    const QRect last = chatList->itemGeometry(2);
    // The footer is a plain widget without a size of its own, so the list has to give it
    // kFooterHeight.
    EXPECT_EQ(chatList->contentHeight(),
              last.bottom() + 1 + ChatList::kItemGap + ChatList::kEdgeMargin + ChatList::kFooterHeight);
    EXPECT_EQ(header->geometry(), QRect(0, 0, chatList->viewport()->width(), 50));

    // Header and footer stay in place while the messages go. The gap that follows an item
    // disappears with the items, leaving 50, two margins and the footer height.
    chatList->setMessages({});
    settleEvents();
    EXPECT_EQ(chatList->contentHeight(), 50 + 2 * ChatList::kEdgeMargin + ChatList::kFooterHeight)
        << "an empty chat keeps only its margins";
    EXPECT_EQ(chatList->rowWidgetCount(), 0);
}

TEST_F(ChatListTest, TheResearchCardFollowsTheEngine) {
    const QJsonArray steps{QJsonObject{{QStringLiteral("title"), QStringLiteral("Search")}},
                           QJsonObject{{QStringLiteral("title"), QStringLiteral("Read")}}};
    const UnifiedChatMessageModel card =
        placeholder(QStringLiteral("card"), {{QStringLiteral("is_web_deep_research_progress"), true},
                                             {QStringLiteral("steps"), steps},
                                             {QStringLiteral("current_step_index"), 0},
                                             {QStringLiteral("is_research_active"), true}});
    const QList<UnifiedChatMessageModel> messages{
        plainMessage(QStringLiteral("q"), QStringLiteral("Tides?"), true), card};
    // The engine and the list get the same two messages, so the card at index 1 has a copy on both
    // sides, both starting at step 0.
    showInEngine(messages);
    ChatList* chatList = list();
    chatList->setMessages(messages);
    settleEvents();
    auto* progress = qobject_cast<ResearchProgressWidget*>(chatList->rowWidget(1));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->inputs().currentStepIndex, 0);
    EXPECT_TRUE(progress->isPulsing());

    // A chip asks the engine; the card shows the engine's answer without a new list.
    QWidget* chip = progress->findChildren<QWidget*>(QStringLiteral("researchStepChip")).value(1);
    // value(1) gives the second chip, or null when there are fewer than two, so this has to be
    // checked before the click.
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    settleEvents();
    // Only the engine's copy moves to step 1; the list's copy still says 0. The next check can
    // therefore pass only if the card reads the engine.
    EXPECT_EQ(engine->state().unifiedMessages.at(1).metadata->value(u"current_step_index").toInt(), 1);
    EXPECT_EQ(progress->inputs().currentStepIndex, 1);

    // Cancelling removes the engine's copy: the card falls back to the list's own.
    QWidget* cancel = progress->findChild<QWidget*>(QStringLiteral("researchCancelButton"));
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    settleEvents();
    EXPECT_EQ(engine->state().unifiedMessages.last().content,
              QStringLiteral("🛑 Research cancelled by user."));
    // Back from 1 to 0: with the engine's copy gone, the index comes from the messages given to
    // setMessages.
    EXPECT_EQ(progress->inputs().currentStepIndex, 0);
    // The card is updated in place through all of this and is not replaced by a new widget.
    EXPECT_EQ(chatList->rowWidget(1), progress);
}

TEST_F(ChatListTest, AReadOnlyListLeavesTheEngineAlone) {
    const UnifiedChatMessageModel card =
        placeholder(QStringLiteral("card"),
                    {{QStringLiteral("is_web_deep_research_progress"), true},
                     {QStringLiteral("steps"),
                      QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Search")}}}}});
    showInEngine({card});
    // A copy of the whole state, so the final comparison catches a change in any field it
    // compares, not just in the card.
    const HomeState before = engine->state();
    ChatList* chatList = list({.readOnly = true});
    chatList->setMessages({card});
    settleEvents();
    auto* progress = qobject_cast<ResearchProgressWidget*>(chatList->rowWidget(0));
    ASSERT_NE(progress, nullptr);
    for (const QString& name : {QStringLiteral("researchStepChip"), QStringLiteral("researchSkipButton"),
                                QStringLiteral("researchCancelButton")}) {
        QWidget* control = progress->findChild<QWidget*>(name);
        // Without this check a missing control would let the test pass with nothing clicked. The
        // controls are present in a read-only list too; they just must not reach the engine.
        ASSERT_NE(control, nullptr) << qPrintable(name);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        // Settles after each click so that a delayed request would have changed the engine before
        // the comparison.
        settleEvents();
    }
    EXPECT_EQ(engine->state(), before);
}

TEST_F(ChatListTest, ATimelineKeepsItsSelectionWhileItsRunStays) {
    QList<UnifiedChatMessageModel> messages{
        event(QStringLiteral("a"), QStringLiteral("session_start"), kS1),
        event(QStringLiteral("b"), QStringLiteral("source_discovery"), kS1),
        plainMessage(QStringLiteral("r"), QStringLiteral("Answer"))};
    ChatList* chatList = list();
    chatList->setMessages(messages);
    settleEvents();
    auto* timeline = qobject_cast<DeepResearchTimelineWidget*>(chatList->rowWidget(1));
    ASSERT_NE(timeline, nullptr);
    // Event a is folded into the timeline at index 1, so index 0 has no widget although it is near
    // the top.
    EXPECT_EQ(chatList->rowWidget(0), nullptr);
    // With two events in the run, the selection starts on the last one. Selecting step 0 below is
    // therefore a real change, and keeping it can be told apart from starting afresh.
    EXPECT_EQ(timeline->selectedStepIndex(), 1);
    const int before = chatList->itemGeometry(1).height();
    timeline->selectStep(0);
    settleEvents();
    EXPECT_EQ(chatList->itemGeometry(1).height(), timeline->heightForWidth(timeline->width()));
    EXPECT_EQ(chatList->itemGeometry(2).top(), chatList->itemGeometry(1).bottom() + 1 + ChatList::kItemGap)
        << "rows below follow a card whose height changed (" << before << ")";

    // The new message lies outside the run, which stays 0, 1. The same widget must be kept, and a
    // rebuilt one would show step 1 again.
    messages.append(plainMessage(QStringLiteral("s"), QStringLiteral("More")));
    chatList->setMessages(messages);
    settleEvents();
    EXPECT_EQ(chatList->rowWidget(1), timeline);
    EXPECT_EQ(timeline->selectedStepIndex(), 0);
}

// Returns only the encoded bytes as text; the caller puts the data URI prefix in front.
QString pngBase64() {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0x22, 0x66, 0x99));
    return QString::fromLatin1(encodePng(image).toBase64());
}

// Puts one message of each look into a single chat and checks the layout at two widths while
// saving pictures. The engine is given no chat here, so the progress card draws from the list's
// own copy.
TEST_F(ChatListTest, Screens) {
    QList<UnifiedChatMessageModel> messages;
    messages.append(
        plainMessage(QStringLiteral("u1"), QStringLiteral("How do **tides** work? Show me a table."), true));
    // The text mixes a list, a table and a code block, so one bubble exercises several kinds of
    // Markdown layout.
    UnifiedChatMessageModel answer =
        plainMessage(QStringLiteral("a1"),
                     QStringLiteral("Tides follow the moon:\n\n- two highs a day\n- springs at full moon\n\n"
                                    "| Phase | Range |\n|---|---|\n| Spring | 4.2 m |\n| Neap | 1.9 m |\n\n"
                                    "```python\nprint(\"high tide\")\n```"));
    answer.modelUsed = QStringLiteral("openai/gpt-5-mini");
    messages.append(answer);
    // Shares its session with the next event, so it is folded: index 2 has no row and the timeline
    // appears at index 3.
    messages.append(event(QStringLiteral("e1"), QStringLiteral("session_start"), kS1,
                          {{QStringLiteral("iteration"), 1}}));
    messages.append(
        event(QStringLiteral("e2"), QStringLiteral("source_discovery"), kS1,
              {{QStringLiteral("total_sources"), 5}, {QStringLiteral("current_confidence"), 0.72}}));
    messages.append(
        placeholder(QStringLiteral("card"),
                    {{QStringLiteral("steps"),
                      QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Search")}}}},
                     {QStringLiteral("current_step_index"), 0},
                     {QStringLiteral("is_research_active"), true},
                     {QStringLiteral("discovered_sources"), 5}}));
    UnifiedChatMessageModel picture = plainMessage(QStringLiteral("g1"), QStringLiteral("Here is a chart."));
    OpenRouterImageModel generated;
    // The image travels inside the URL itself, so the picture needs no network.
    generated.imageUrl.url = QStringLiteral("data:image/png;base64,") + pngBase64();
    picture.generatedImages = QList<OpenRouterImageModel>{generated};
    messages.append(picture);
    UnifiedChatMessageModel failed =
        plainMessage(QStringLiteral("x1"), QStringLiteral("The gateway did not answer."));
    failed.hasError = true;
    messages.append(failed);
    UnifiedChatMessageModel loading = plainMessage(QStringLiteral("l1"), QString());
    loading.isLoading = true;
    messages.append(loading);

    // Each width gets its own window and list, which are destroyed at the end of the pass, before
    // the engine they share.
    for (const int width : {800, 480}) {
        KitHarness window({width, 1000});
        window.layout->setContentsMargins(0, 0, 0, 0);
        auto* chatList = window.add(new ChatList(engine.get(), {}, &clock));
        window.root->show();
        chatList->setMessages(messages);
        settleEvents();
        QScrollBar* bar = chatList->verticalScrollBar();
        // The scroll step below is this height minus 100, so the check also ensures that the loop
        // moves forward.
        ASSERT_GT(chatList->viewport()->height(), 500);
        int part = 0;
        bool reachedEnd = false;
        // Views overlap by 100 pixels. With a viewport of 900 and a maximum of 2000 the values run
        // 0, 800, 1600, 2400; the last is clamped to 2000 and ends the loop after four parts. The
        // maximum is read anew on each pass, since it may change as rows are laid out. A chat that
        // fits gives one part.
        for (int value = 0; !reachedEnd; value += chatList->viewport()->height() - 100) {
            reachedEnd = value >= bar->maximum();
            bar->setValue(std::min(value, bar->maximum()));
            settleEvents();
            // The checks run again for each theme, because a change of theme may alter the size of
            // a row.
            window.inEachTheme([&](const QString& theme) {
                for (qsizetype i = 0; i < messages.size(); ++i) {
                    if (QWidget* row = chatList->rowWidget(i)) {
                        EXPECT_EQ(row->height(), chatList->itemGeometry(i).height()) << i;
                        // Rows whose height depends on their width are measured at their present
                        // width; the others are measured by their size hint.
                        EXPECT_GE(row->height(), row->hasHeightForWidth() ? row->heightForWidth(row->width())
                                                                          : row->sizeHint().height())
                            << "row " << i << " is cut";
                        if (const auto* bubble = qobject_cast<const ChatBubble*>(row)) {
                            // A bubble for which no gap can be measured counts as 0 and passes.
                            EXPECT_LE(actionRowGap(bubble).value_or(0), kActionRowMostGap)
                                << "row " << i << ": the action row sits under its card";
                        }
                    }
                }
                TestScreenshots::save(
                    window.root.get(),
                    QStringLiteral("chat_list_%1_part%2%3").arg(width).arg(part).arg(theme));
            });
            ++part;
        }
    }
}

}  // namespace
