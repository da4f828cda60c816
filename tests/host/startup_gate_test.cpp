#include "host/general/startup_gate.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;

/// Runs the event loop as the app's own does, waiting between events (QTest::qWaitFor never lets it
/// wait), until `done` holds or kWaitMs have passed; whether it holds.
template <typename Done>
bool runEventLoopUntil(Done done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return done();
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A shown view, as the host's window holds the engine's, with nothing in it yet.
class StartupGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(300, 200);
        new QVBoxLayout(&view);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    /// Puts a page in the view as the App does when it shows its first screen: a root whose screen
    /// covers it whole, so Qt paints the screen alone.
    void showPage() {
        auto* root = new QWidget;
        auto* screen = new QWidget(root);
        screen->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        view.layout()->addWidget(root);
        root->show();
    }

    QWidget view;
    StartupGate gate;
    QObject context;
};

TEST_F(StartupGateTest, HeldWorkRunsOnceTheViewsFirstPageIsPaintedAndNotBefore) {
    gate.holdUntilFirstPage(view, 50, 60000);
    int runs = 0;
    gate.whenOpen(&context, [&runs] { ++runs; });
    view.update();
    runEventLoopFor(200);
    EXPECT_EQ(runs, 0) << "the empty view's own paint is no page";
    EXPECT_FALSE(gate.isOpen());

    showPage();
    EXPECT_TRUE(runEventLoopUntil([&runs] { return runs > 0; }));
    EXPECT_TRUE(gate.isOpen());
    showPage();
    runEventLoopFor(100);
    EXPECT_EQ(runs, 1);
}

TEST_F(StartupGateTest, WithoutAPageTheFallbackOpensTheGate) {
    gate.holdUntilFirstPage(view, 0, 50);
    bool ran = false;
    gate.whenOpen(&context, [&ran] { ran = true; });
    EXPECT_TRUE(runEventLoopUntil([&ran] { return ran; }));
}

TEST_F(StartupGateTest, WorkWhoseContextIsGoneBeforeTheGateOpensNeverRuns) {
    gate.holdUntilFirstPage(view, 0, 60000);
    auto gone = std::make_unique<QObject>();
    bool ran = false;
    gate.whenOpen(gone.get(), [&ran] { ran = true; });
    gone.reset();
    showPage();
    EXPECT_TRUE(runEventLoopUntil([this] { return gate.isOpen(); }));
    runEventLoopFor(100);
    EXPECT_FALSE(ran);
}

TEST_F(StartupGateTest, AnOpenGateRunsWorkOnTheNextEventLoopTurn) {
    bool ran = false;
    gate.whenOpen(&context, [&ran] { ran = true; });
    EXPECT_FALSE(ran) << "work never runs inside the caller";
    EXPECT_TRUE(runEventLoopUntil([&ran] { return ran; }));
}

}  // namespace
