// The main road through the real App on a real X server: start-up as the host runs it, against the local
// backend and the local gateway. The test plays the browser of the sign-in and the second start that hands
// the callback link over, then picks a model, types a prompt through XTest, sends it with Ctrl+Return and
// reads the answer; then it opens every tab through the sidebar and, in a narrow window, the bottom bar.

#include "features/home/chat/chat_bubble.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/models/model_list_view.h"
#include "shared/widgets/zuno_button.h"
#include "start/app_main.h"
#include "start/zuno_app.h"

#include "core/di/service_locator.h"
#include "core/services/showcase_service.h"
#include "data/models/unified_chat_message_model.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "host/general/main_host_window.h"

#include "support/await_task.h"
#include "support/gateway_gate.h"
#include "support/local_app_road.h"
#include "support/local_gateway.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/x11_activation.h"
#include "support/x11_typist.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int kHomeRoadWaitMs = 20000;
constexpr std::uint32_t kHomeRoadControlSym = 0xffe3;
constexpr std::uint32_t kHomeRoadReturnSym = 0xff0d;
const QString kHomeRoadModelId = QStringLiteral("anthropic/claude-sonnet-4");
const QString kHomeRoadModelName = QStringLiteral("Claude Sonnet 4");
const QString kHomeRoadPrompt = QStringLiteral("hello there");
const QString kHomeRoadAnswer = QStringLiteral("Hello from the local gateway");

void clickWidget(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
    settleEvents();
}

class HomeRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_road.isListening());
        m_road.gateway().setCompletionHandler([this](const QJsonObject& body) {
            m_answerGate.pass();
            return ScriptedReply::json(
                LocalGateway::completion(kHomeRoadAnswer, body.value(u"model").toString()));
        });
    }

    void TearDown() override { m_answerGate.open(); }

    ZunoApp* app() { return m_road.app(); }
    QString location() { return m_road.location(); }
    template <typename W = QWidget>
    W* find(const QString& name) {
        return m_window.findChild<W*>(name);
    }
    void snap(const QString& name) { TestScreenshots::save(&m_window, QStringLiteral("home_road_") + name); }

    /// The chat's bubbles, in order.
    QList<ChatBubble*> bubbles() {
        QList<ChatBubble*> shown;
        for (ChatBubble* bubble : m_window.findChildren<ChatBubble*>(QStringLiteral("chatBubble"))) {
            if (bubble->isVisibleTo(&m_window)) {
                shown.append(bubble);
            }
        }
        return shown;
    }

    GatewayGate m_answerGate;
    Typist m_typist;
    LocalAppRoad m_road;
    Engine& m_engine = m_road.engine();
    MainHostWindow& m_window = m_road.window();
};

TEST_F(HomeRoadTest, SignInPickAModelSendAPromptAndReadTheAnswer) {
    m_window.resize(1000, 900);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QCoro::Task<> start = appMain(m_engine);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app() != nullptr; }, kHomeRoadWaitMs));
    settleEvents();
    ASSERT_EQ(location(), QStringLiteral("/splash"));
    // The input bar's guided tour was taken on an earlier start; it would dim the window a second after
    // the bar shows, whenever that falls in the road.
    awaitTask(serviceLocator().get<ShowcaseService>()->markAIInputShowcaseCompleted());
    snap(QStringLiteral("signed_out"));

    // Signing in: the app opens the authorize address in the browser, which ends on the callback link
    // that a second start hands over to this one.
    find<QCheckBox>(QStringLiteral("termsCheckbox"))->setChecked(true);
    clickWidget(find(QStringLiteral("googleSignInButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_road.browser().ran(QStringLiteral("xdg-open")); },
                                kHomeRoadWaitMs));
    const QStringList opened = m_road.browser().argumentsOf(QStringLiteral("xdg-open"));
    ASSERT_EQ(opened.size(), 1) << opened.join(u' ').toStdString();
    ASSERT_TRUE(m_road.forwardSignInCallback());
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
        << location().toStdString();
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    settleEvents();
    snap(QStringLiteral("empty_ask"));
    // The way to the other tabs is there from the first page on.
    const QWidget* menu = find(QStringLiteral("sidebarMenuButton"));
    ASSERT_NE(menu, nullptr) << "no menu button after the sign-in";
    EXPECT_TRUE(menu->isVisible());
    // Built before it joined the window, the empty state still reads its texts.
    for (const QLabel* label : find(QStringLiteral("emptyAskChatState"))->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->isVisible() && label->text().isEmpty()) << label->objectName().toStdString();
    }

    // The model sheet lists the gateway's catalogue; a tap picks one.
    clickWidget(input->findChild<QWidget*>(QStringLiteral("modelButton")));
    auto* list = find<ModelListView>(QStringLiteral("modelListView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount() == 2; }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("model_sheet"));
    // The filter chips sit on the sheet's own background: the strip's free end looks like the panel above it.
    const auto* strip = find(QStringLiteral("filterChipScroll"));
    ASSERT_NE(strip, nullptr);
    const QImage sheetShown = m_window.grab().toImage();
    const QPoint stripEnd = strip->mapTo(&m_window, QPoint(strip->width() - 4, strip->height() / 2));
    const QPoint aboveStrip = strip->mapTo(&m_window, QPoint(strip->width() - 4, -4));
    EXPECT_EQ(sheetShown.pixelColor(stripEnd), sheetShown.pixelColor(aboveStrip));
    auto* caption = find(QStringLiteral("filterBarLabel"));
    ASSERT_NE(caption, nullptr);
    const QRect captionArea(caption->mapTo(&m_window, QPoint(0, 0)), caption->size());
    int brightestCaptionPixel = 0;
    for (int y = captionArea.top(); y <= captionArea.bottom(); ++y) {
        for (int x = captionArea.left(); x <= captionArea.right(); ++x) {
            brightestCaptionPixel = std::max(brightestCaptionPixel, sheetShown.pixelColor(x, y).lightness());
        }
    }
    EXPECT_GT(brightestCaptionPixel, 128) << "the filter caption does not show on the dark sheet";
    const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                      kHomeRoadModelName, 1, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    clickWidget(list->viewport(), list->visualRect(rows.first()).center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<ListOfModelsPage*>() == nullptr; },
                                kHomeRoadWaitMs))
        << "the sheet stays open";

    // Typing and sending go through the X server, as a user's keyboard does.
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    input->editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->editor()->hasFocus(); }));
    for (const QChar letter : kHomeRoadPrompt) {
        m_typist.typeLetter(letter.toLatin1());
    }
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->text() == kHomeRoadPrompt; }, kHomeRoadWaitMs))
        << input->text().toStdString();
    settleEvents();
    snap(QStringLiteral("typed_prompt"));

    m_typist.chord(kHomeRoadControlSym, kHomeRoadReturnSym);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<ChatBubble*> shown = bubbles();
            return shown.size() == 2 && shown.last()->message().isLoading;
        },
        kHomeRoadWaitMs))
        << "no loading bubble after the prompt";
    EXPECT_EQ(bubbles().first()->message().content, kHomeRoadPrompt);
    settleEvents();
    snap(QStringLiteral("loading"));

    m_answerGate.open();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<ChatBubble*> shown = bubbles();
            return shown.size() == 2 && !shown.last()->message().isLoading;
        },
        kHomeRoadWaitMs));
    ChatBubble* answer = bubbles().last();
    EXPECT_EQ(answer->message().content, kHomeRoadAnswer);
    EXPECT_FALSE(answer->message().hasError);
    auto* chip = answer->findChild<ZunoButton*>(QStringLiteral("modelChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisibleTo(answer));
    EXPECT_EQ(chip->options().text, kHomeRoadModelId);
    // The field empties once the whole send, the chat's saving included, has ended.
    EXPECT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs))
        << input->text().toStdString();
    settleEvents();
    snap(QStringLiteral("answer"));

    const QList<QJsonObject> sent = m_road.gateway().completionBodies();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value(u"model").toString(), kHomeRoadModelId);
    const QJsonArray messages = sent.first().value(u"messages").toArray();
    ASSERT_FALSE(messages.isEmpty());
    const QJsonObject last = messages.last().toObject();
    EXPECT_EQ(last.value(u"role").toString(), QStringLiteral("user"));
    EXPECT_TRUE(QJsonDocument(last).toJson().contains(kHomeRoadPrompt.toUtf8()))
        << QJsonDocument(last).toJson().toStdString();

    // Still without a restart, every tab opens through the sidebar's menu, and at 420 wide through the
    // bottom bar.
    const QList<std::pair<QString, QString>> tabs{
        {QStringLiteral("chatHistory"), QStringLiteral("/chat-history")},
        {QStringLiteral("discovery"), QStringLiteral("/discovery")},
        {QStringLiteral("account"), QStringLiteral("/account")},
        {QStringLiteral("home"), QStringLiteral("/home")}};
    for (const auto& [tab, path] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        clickWidget(find(QStringLiteral("sidebarMenuButton")));
        auto* entry = find(QStringLiteral("webNavigationElement_") + tab);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [this, entry] {
                const QRect shown(entry->mapTo(&m_window, QPoint(0, 0)), entry->size());
                return entry->isVisible() && m_window.rect().contains(shown);
            },
            kHomeRoadWaitMs))
            << "the sidebar does not slide in";
        settleEvents();
        snap(QStringLiteral("sidebar_to_") + tab);
        clickWidget(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    m_window.resize(420, 900);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            auto* bar = find(QStringLiteral("mobileBottomNavigationBar"));
            return bar && bar->isVisible() && bar->height() > 0;
        },
        kHomeRoadWaitMs))
        << "no bottom bar at 420 wide";
    EXPECT_EQ(find(QStringLiteral("sidebarMenuButton")), nullptr) << "the desktop menu stays at 420 wide";
    for (const auto& [tab, path] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        clickWidget(find(QStringLiteral("bottomNavigationEntry_") + tab));
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
        settleEvents();
        snap(QStringLiteral("bottom_bar_") + tab);
    }
}

}  // namespace
