// Two flows of the chat through the real App on the X server against the local backend and gateway, with
// clicks and keys sent through XTest: a battle among the favourites the gateway's catalogue holds, and the
// Human Check of a text whose answer holds no verdict.

#include "app/features/home/home_road_fixture.h"

#include "features/home/widgets/battle_mode_section.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/zuno_text_field.h"

#include "shared/widgets/zuno_message_toast.h"

#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"

#include <QSet>

namespace {

// Two of the built-in favourites among three models that are none.
const QSet<QString> kCataloguedFavourites{QStringLiteral("anthropic/claude-sonnet-4"),
                                          QStringLiteral("openai/gpt-4.1")};

// Adds the input helpers the two flows share on top of the window, gateway and typist of the base
// fixture. Clicks and keys travel through the X server and arrive later, so each step that depends
// on an earlier one waits for its visible effect first.
class ChatFlowsRoadTest : public HomeRoadFixture {
protected:
    // Takes a callable and not a widget, so the lookup runs inside clickWithPointer() instead of
    // before the call.
    template <typename Find>
    void click(Find find) {
        clickWithPointer(m_typist, find);
    }

    // Sends one key per character. toLatin1() turns a character outside Latin-1 into 0, so the
    // text has to stay within that set. Callers then wait for the field to hold the whole text.
    void type(const QString& text) {
        for (const QChar letter : text) {
            m_typist.typeLetter(letter.toLatin1());
        }
        settleEvents();
    }

    /// The texts of the toasts on screen.
    QStringList toastTexts() {
        QStringList texts;
        for (const ZunoMessageToast* toast : m_window.findChildren<ZunoMessageToast*>()) {
            if (toast->isVisible()) {
                // A toast without a message still adds an empty entry, so an expectation of no
                // toasts fails on it too.
                texts.append(toast->options().message.value_or(QString()));
            }
        }
        return texts;
    }

    // Keys go to whichever window has the focus on the X server, so typing is pointless before
    // this succeeds. A failed assertion leaves only this helper, not the test that called it.
    void activate() {
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }
};

TEST_F(ChatFlowsRoadTest, ABattlePitsTheTwoFavouritesTheCatalogueHolds) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4")),
         LocalGateway::model(QStringLiteral("meta-llama/llama-4-scout"), QStringLiteral("Llama 4 Scout")),
         LocalGateway::model(QStringLiteral("openai/gpt-4.1"), QStringLiteral("GPT-4.1")),
         LocalGateway::model(QStringLiteral("mistralai/mistral-small"), QStringLiteral("Mistral Small"))});
    // Each reply names the model that was asked, which later ties both answers of a battle to
    // their models.
    m_gateway.setCompletionHandler([](const QJsonObject& body) {
        const QString model = body.value(u"model").toString();
        return ScriptedReply::json(LocalGateway::completion(QStringLiteral("Answer of ") + model, model));
    });
    m_snapPrefix = QStringLiteral("battle_road_");
    signIn();
    activate();
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    click([this] { return find(QStringLiteral("startBattleShortcut")); });
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<BattleModeSection*> sections =
                m_window.findChildren<BattleModeSection*>(QStringLiteral("battleModeSection"));
            // Finding the section is not enough; isShown() has to say that it is on.
            return std::any_of(sections.begin(), sections.end(),
                               [](const BattleModeSection* section) { return section->isShown(); });
        },
        kHomeRoadWaitMs))
        << "battle mode is not on";

    // Two battles in a row: each draw is made among the two favourites the catalogue holds.
    QString previousBattle;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        input->editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->editor()->hasFocus(); }));
        type(QStringLiteral("which is better"));
        // Sending before the last letter has arrived would submit only part of the question.
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->text() == QStringLiteral("which is better"); },
                                    kHomeRoadWaitMs))
            << input->text().toStdString();
        // Control with Return submits the text.
        m_typist.chord(Keysym::kControlL, Keysym::kReturn);
        ASSERT_TRUE(QTest::qWaitFor(
            [this, &previousBattle] {
                const QList<ChatBubble*> shown = bubbles();
                // Right after sending, the last bubble may still be the previous battle, then the
                // question itself, then a reply that is loading. The three conditions rule these
                // out in turn, so the wait ends at the new answer.
                return !shown.isEmpty() && shown.last()->message().id != previousBattle &&
                       shown.last()->message().content != QStringLiteral("which is better") &&
                       !shown.last()->message().isLoading;
            },
            kHomeRoadWaitMs))
            << "no answered comparison";
        // A copy, so the checks below all look at the same state even if the bubble changes
        // meanwhile.
        const UnifiedChatMessageModel battle = bubbles().last()->message();
        previousBattle = battle.id;
        ASSERT_TRUE(battle.isBattleMode) << battle.content.toStdString();
        EXPECT_FALSE(battle.hasError);
        // Compared as sets because either favourite may be drawn as A or B. Drawing one model
        // twice leaves a single element and fails, as does a missing id.
        EXPECT_EQ(QSet<QString>(
                      {battle.battleModelAId.value_or(QString()), battle.battleModelBId.value_or(QString())}),
                  kCataloguedFavourites);
        EXPECT_EQ(battle.battleResponseA,
                  QStringLiteral("Answer of ") + battle.battleModelAId.value_or(QString()));
        EXPECT_EQ(battle.battleResponseB,
                  QStringLiteral("Answer of ") + battle.battleModelBId.value_or(QString()));
        // The next round types into the same field. Left-over text would join the new question,
        // and the exact comparison at the start of the round would never hold.
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    }
    settleEvents();
    snap(QStringLiteral("answered"));
}

// The gateway answers in plain prose that cannot be read as a verdict. The dialog must still show
// a result box, filled with its fallback values, rather than treat the reply as an error.
TEST_F(ChatFlowsRoadTest, TheHumanCheckOfAnAnswerWithoutAVerdictSaysSo) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
    m_gateway.setCompletionHandler([](const QJsonObject& body) {
        return ScriptedReply::json(LocalGateway::completion(
            QStringLiteral("It reads like a person wrote it."), body.value(u"model").toString()));
    });
    m_snapPrefix = QStringLiteral("human_check_road_");
    signIn();
    activate();
    auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    // Tabs count from zero, so this is the third one.
    click([tabs] { return tabs->tabButton(2); });
    click([this] { return find(QStringLiteral("humanCheckTool")); });
    TextToolDialog* dialog = nullptr;
    // The condition stores what it finds in `dialog` on each try, so the pointer is set once the
    // wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = m_window.findChild<TextToolDialog*>()) != nullptr; },
                                kHomeRoadWaitMs));
    click([dialog] { return dialog->field(); });
    // The click only asks for the focus; letters sent before the editor has it would go elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->field()->editor()->hasFocus(); }));
    type(QStringLiteral("we went to the lake and it rained all day"));
    ASSERT_TRUE(QTest::qWaitFor(
        [dialog] {
            return dialog->field()->text() == QStringLiteral("we went to the lake and it rained all day");
        },
        kHomeRoadWaitMs))
        << dialog->field()->text().toStdString();
    click([dialog] { return dialog->runButton(); });

    // The box is looked up right after the click and must already exist then. Its becoming visible
    // is what marks the result, and on a timeout the toasts on screen are printed as a clue.
    auto* box = dialog->findChild<QWidget*>(QStringLiteral("humanizationResultBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->isVisible(); }, kHomeRoadWaitMs))
        << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("humanScore"))->text(), QStringLiteral("50% Human"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("humanVerdict"))->text(),
              QStringLiteral("Likely AI-Generated"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("humanExplanation"))->text(),
              QStringLiteral("Failed to parse analysis result."));
    // The failed parse is told in the box alone, without a toast, and the single request shows
    // that the check was not sent again.
    EXPECT_EQ(toastTexts(), QStringList());
    EXPECT_EQ(m_gateway.completionBodies().size(), 1);
    settleEvents();
    snap(QStringLiteral("fallback_verdict"));
}

}  // namespace
