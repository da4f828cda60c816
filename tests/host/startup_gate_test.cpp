#include "host/general/startup_gate.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;

/// A shown view, as the host's window holds the engine's, with nothing in it yet.
class StartupGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(300, 200);
        new QVBoxLayout(&view);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    /// Puts a page in the view, as the App does when it shows its first screen.
    void showPage() {
        auto* page = new QWidget;
        view.layout()->addWidget(page);
        page->show();
    }

    QWidget view;
    StartupGate gate;
    QObject context;
};

TEST_F(StartupGateTest, HeldWorkRunsOnceTheViewsFirstPageIsPaintedAndNotBefore) {
    gate.holdUntilFirstPage(view, 60000);
    int runs = 0;
    gate.whenOpen(&context, [&runs] { ++runs; });
    view.update();
    QTest::qWait(200);
    EXPECT_EQ(runs, 0) << "the empty view's own paint is no page";
    EXPECT_FALSE(gate.isOpen());

    showPage();
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, kWaitMs));
    EXPECT_TRUE(gate.isOpen());
    showPage();
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

TEST_F(StartupGateTest, WithoutAPageTheFallbackOpensTheGate) {
    gate.holdUntilFirstPage(view, 50);
    bool ran = false;
    gate.whenOpen(&context, [&ran] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, kWaitMs));
}

TEST_F(StartupGateTest, WorkWhoseContextIsGoneBeforeTheGateOpensNeverRuns) {
    gate.holdUntilFirstPage(view, 60000);
    auto gone = std::make_unique<QObject>();
    bool ran = false;
    gate.whenOpen(gone.get(), [&ran] { ran = true; });
    gone.reset();
    showPage();
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate.isOpen(); }, kWaitMs));
    QTest::qWait(100);
    EXPECT_FALSE(ran);
}

TEST_F(StartupGateTest, AnOpenGateRunsWorkOnTheNextEventLoopTurn) {
    bool ran = false;
    gate.whenOpen(&context, [&ran] { ran = true; });
    EXPECT_FALSE(ran) << "work never runs inside the caller";
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, kWaitMs));
}

}  // namespace
