// The input bar's prompt field on a real X server: keys typed by another client through XTest reach the
// field, Ctrl+V takes the smart paste and Ctrl+Return sends to the local gateway.

#include "features/home/widgets/ai_input.h"

#include "input_bar_fixture.h"
#include "support/x11_activation.h"
#include "support/x11_keysyms.h"
#include "support/x11_typist.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

namespace {

// The server delivers XTest keys to whichever window has the focus, so the constructor waits step
// by step for exposure, activation and editor focus before a test may type. The checks are EXPECT
// because a constructor cannot return early as ASSERT requires.
class AIInputX11Test : public InputBarFixture {
protected:
    AIInputX11Test() {
        awaitTask(showcase->markAIInputShowcaseCompleted());
        harness.layout->addStretch(1);
        bar = harness.add(new AIInput({cubit, attachments, personas, contexts, &clock}));
        harness.root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(harness.root.get()));
        harness.root->activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(harness.root->winId()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(harness.root.get()));
        bar->editor()->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([this] { return bar->editor()->hasFocus(); }));
    }

    void chord(std::uint32_t keysym) { typist.chord(Keysym::kControlL, keysym); }

    Typist typist;
    AIInput* bar = nullptr;
};

TEST_F(AIInputX11Test, TypingPastingAndCtrlReturnThroughTheRealField) {
    typist.typeLetter('h');
    typist.typeLetter('i');
    // The keys come back as X events through the event loop, so the text has to be polled. Typing
    // 'i' right after 'h' also checks that their order survives.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->text() == u"hi"; }, 5000)) << qPrintable(bar->text());

    QGuiApplication::clipboard()->setText(QStringLiteral(" there"));
    chord('v');
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->text() == u"hi there"; }, 5000))
        << qPrintable(bar->text());

    // Sending has two effects, a request body at the gateway and an emptied field, and the wait
    // ends when both hold.
    chord(Keysym::kReturn);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return gateway.completionBodies().size() == 1 && bar->text().isEmpty(); }, 10000))
        << qPrintable(bar->text());
    EXPECT_FALSE(bar->editor()->toPlainText().contains(u'\n')) << "Ctrl+Return adds no line break";
}

}  // namespace
