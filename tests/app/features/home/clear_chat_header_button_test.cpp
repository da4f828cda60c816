/*
 * Drives the header button that clears the chat, wired to the fixture's cubit and fake clock. One
 * test clicks it and follows the chat out of the cubit state into the local history; the other
 * advances the clock and reads the scale and glow of the button, with and without assistive
 * technology.
 */
#include "features/home/widgets/clear_chat_header_button.h"

#include "shared/services/dialogs.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QAccessible>
#include <QTest>

namespace {

using namespace std::chrono_literals;

class ClearChatHeaderButtonTest : public HomeCubitFixture {
protected:
    ClearChatHeaderButtonTest() { Dialogs::clearHistory(); }
    // The accessibility flag is process-wide and must not reach later tests. The widgets go next,
    // and the events they leave are handled while the cubit and clock of the base fixture still
    // exist.
    ~ClearChatHeaderButtonTest() override {
        QAccessible::setActive(false);
        m_harness.root.reset();
        settleEvents();
    }

    ClearChatHeaderButton* showButton() {
        auto* button = m_harness.add(new ClearChatHeaderButton(cubit, nullptr, clock));
        m_harness.layout->addStretch();
        m_harness.root->show();
        settleEvents();
        return button;
    }

    KitHarness m_harness{{480, 200}};
};

TEST_F(ClearChatHeaderButtonTest, OneTapStoresAndClearsTheChatWithoutAsking) {
    showChat(QStringLiteral("chat-1"), {userMessage(QStringLiteral("Only question"), clock)});
    ASSERT_EQ(cubit->state().unifiedMessages.size(), 1);
    ClearChatHeaderButton* button = showButton();

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Clearing need not be finished when the click returns, so the test waits on the state.
    ASSERT_TRUE(QTest::qWaitFor([this] { return cubit->state().unifiedMessages.isEmpty(); }, 5000));
    EXPECT_FALSE(cubit->state().chatId);
    EXPECT_TRUE(Dialogs::history().isEmpty()) << "no dialog is shown";
    EXPECT_EQ(storedContents(QStringLiteral("chat-1")), QStringList{QStringLiteral("Only question")})
        << "the chat went to the local history first";
}

TEST_F(ClearChatHeaderButtonTest, GrowsInOnceAndItsGlowStandsStillUnderAssistiveTechnology) {
    for (const bool assistive : {false, true}) {
        SCOPED_TRACE(assistive ? "assistive technology" : "plain");
        ClearChatHeaderButton* button = showButton();
        // What the desktop's accessibility bridge reports when a screen reader attaches.
        QAccessible::setActive(assistive);
        EXPECT_DOUBLE_EQ(button->scale(), 0);
        clock.advance(450ms);
        settleEvents();
        EXPECT_GT(button->scale(), 0.5) << "half way it has grown most of the way";
        clock.advance(ClearChatHeaderButton::kAppearDuration);
        settleEvents();
        EXPECT_DOUBLE_EQ(button->scale(), 1) << "the scale still grows in under assistive technology";

        const double before = button->glow();
        // Only part of a pulse, since after a whole one the glow would read the same as before.
        clock.advance(ClearChatHeaderButton::kGlowHalfPeriod / 3);
        settleEvents();
        if (assistive) {
            EXPECT_DOUBLE_EQ(button->glow(), 0) << "the glow stands still at its faint form";
            EXPECT_DOUBLE_EQ(before, 0);
        } else {
            EXPECT_NE(button->glow(), before) << "the glow pulses";
            EXPECT_GT(button->glow(), 0);
        }
        m_harness.snap(QStringLiteral("clear_chat_button") +
                       (assistive ? QStringLiteral("_still") : QString()));
        // The next round needs a fresh button, as growing in happens once per button.
        delete button;
    }
}

}  // namespace
