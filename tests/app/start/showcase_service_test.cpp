/*
 * Tests the stored flags that tell which introductions a user has finished, and the buttons that
 * step through the showcase. ShowcaseService keeps its flag in a box of a BoxStore, while the
 * onboarding and voting services use QSettings, whose keys the tests clear first. Asynchronous
 * calls are run to their end with QCoro::waitFor or with failureOf, which hands back the exception
 * if there was one. The navigation widget is tested by step number and then against a running
 * ShowcaseScope.
 */
#include "core/services/showcase_service.h"
#include "core/services/onboarding_service.h"
#include "core/services/voting_tutorial_service.h"
#include "core/showcase/showcase_scope.h"
#include "features/home/widgets/showcase_navigation_widget.h"
#include "shared/widgets/zuno_button.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

#include "support/log_capture.h"
#include "support/task_outcome.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ShowcaseService, RemembersTheStartAcrossRestarts) {
    QTemporaryDir dir;
    {
        // Leaving this block destroys the service and its store, which stands for closing the
        // program. The second store can then know the flag only from the folder, which outlives
        // both.
        BoxStore store;
        store.init(dir.path());
        ShowcaseService service(&store);
        QCoro::waitFor(service.init());
        EXPECT_FALSE(service.hasCompletedAIInputShowcase());
        QCoro::waitFor(service.markAIInputShowcaseCompleted());
        EXPECT_TRUE(service.hasCompletedAIInputShowcase());
    }
    BoxStore store;
    store.init(dir.path());
    ShowcaseService service(&store);
    QCoro::waitFor(service.init());
    EXPECT_TRUE(service.hasCompletedAIInputShowcase());
    // The flag sits in an unencrypted box, so reading it needs no encryption key.
    EXPECT_FALSE(store.box(QString::fromLatin1(ShowcaseService::kBoxName))->isEncrypted());
}

TEST(ShowcaseService, AnotherTypeUnderTheKeyCountsAsNotCompleted) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    ShowcaseService service(&store);
    QCoro::waitFor(service.init());
    // Writes past the service to put text where it expects a flag. The text "true" must not be
    // converted to a true value.
    store.box(QString::fromLatin1(ShowcaseService::kBoxName))
        ->put(QString::fromLatin1(ShowcaseService::kCompletedKey),
              BoxValue::fromText(QStringLiteral("true")));
    EXPECT_FALSE(service.hasCompletedAIInputShowcase());
}

TEST(ShowcaseService, WithoutABoxItLogsAndKeepsGoing) {
    BoxStore store;  // never initialised: opening a box fails
    ShowcaseService service(&store);
    LogCapture capture;
    // No exception comes out of init: the failure is only logged, so start-up can go on without
    // the showcase flag.
    ASSERT_FALSE(failureOf(service.init()));
    EXPECT_FALSE(service.hasBox());
    ASSERT_FALSE(capture.lines().isEmpty());
    EXPECT_TRUE(capture.lines().first().contains(QStringLiteral("Failed to initialize ShowcaseService: ")));
    // Marking is harmless without a box, but nothing is stored, so the flag still reads false
    // afterwards.
    EXPECT_FALSE(failureOf(service.markAIInputShowcaseCompleted()));
    EXPECT_FALSE(service.hasCompletedAIInputShowcase());
}

TEST(OnboardingService, CompletingStoresTheFlagAndTheCheckAlwaysSaysSeen) {
    QSettings().remove(QString::fromLatin1(OnboardingSettings::kHasSeenOnboarding));
    OnboardingService service;
    // The key has just been removed and the answer is still true, so it does not come from the
    // setting. That is why the stored flag is read through QSettings below.
    EXPECT_TRUE(QCoro::waitFor(service.hasSeenOnboarding()));
    ASSERT_FALSE(failureOf(service.completeOnboarding()));
    EXPECT_TRUE(QSettings().value(QString::fromLatin1(OnboardingSettings::kHasSeenOnboarding)).toBool());
}

TEST(VotingTutorialService, FlagsReadFalseUntilEachExplanationIsCompleted) {
    for (const char* key : {VotingTutorialSettings::kHasSeenBattleModeTutorial,
                            VotingTutorialSettings::kHasSeenSideBySideTutorial}) {
        // A value left by an earlier run would make the first two checks fail.
        QSettings().remove(QString::fromLatin1(key));
    }
    VotingTutorialService service;
    EXPECT_FALSE(QCoro::waitFor(service.hasSeenBattleModeTutorial()));
    EXPECT_FALSE(QCoro::waitFor(service.hasSeenSideBySideTutorial()));

    ASSERT_FALSE(failureOf(service.completeBattleModeTutorial()));
    EXPECT_TRUE(QCoro::waitFor(service.hasSeenBattleModeTutorial()));
    EXPECT_FALSE(QCoro::waitFor(service.hasSeenSideBySideTutorial())) << "the flags are separate";
    // The key is spelled out here, not taken from the constant, so a changed constant fails the
    // test before it makes users lose their stored flag.
    EXPECT_TRUE(QSettings().value(QStringLiteral("has_seen_battle_mode_tutorial")).toBool());

    ASSERT_FALSE(failureOf(service.completeSideBySideTutorial()));
    // A new service object sees the flag, so it lives in the settings and not in the object.
    EXPECT_TRUE(QCoro::waitFor(VotingTutorialService().hasSeenSideBySideTutorial()));
    EXPECT_TRUE(QSettings().value(QStringLiteral("has_seen_side_by_side_tutorial")).toBool());
}

struct NavigationCase {
    const char* name;
    // Counted from 0: with 7 steps the last one is 6.
    int step;
    bool hasBack;
    const char* label;
};

class ShowcaseNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(ShowcaseNavigation, ShowsBackFromTheSecondStepAndFinishAtTheLast) {
    const NavigationCase& row = GetParam();
    ShowcaseNavigationWidget widget(row.step, 7);
    // On the first step the back button must not exist at all; a hidden one would still be found.
    EXPECT_EQ(widget.findChild<QWidget*>(QStringLiteral("showcaseBackButton")) != nullptr, row.hasBack);
    auto* main = widget.findChild<ZunoButton*>(QStringLiteral("showcaseMainButton"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->options().text, QString::fromUtf8(row.label));
}

INSTANTIATE_TEST_SUITE_P(Steps, ShowcaseNavigation,
                         ::testing::Values(NavigationCase{"first", 0, false, "Next"},
                                           NavigationCase{"middle", 3, true, "Next"},
                                           NavigationCase{"last", 6, true, "Finish"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowcaseNavigation, ButtonsMoveTheHomeScope) {
    // The widgets are not handed this scope and reach it on their own, so it has to be alive while
    // they are clicked.
    ShowcaseScope scope(QStringLiteral("home"));
    scope.start(7);
    scope.next();
    scope.next();
    scope.next();
    ShowcaseNavigationWidget atThree(3, 7);
    auto* back = atThree.findChild<QWidget*>(QStringLiteral("showcaseBackButton"));
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    // Three calls of next lead from step 0 to 3, and the click goes back to 2.
    EXPECT_EQ(scope.currentStep(), 2);

    // Built for step 6 while the scope stands at 2: the widget goes by the number it was given,
    // and finishing ends the scope from any step it is tried at here.
    ShowcaseNavigationWidget atLast(6, 7);
    auto* finish = atLast.findChild<QWidget*>(QStringLiteral("showcaseMainButton"));
    QTest::mouseClick(finish, Qt::LeftButton, {}, finish->rect().center());
    EXPECT_FALSE(scope.isActive());
}

}  // namespace
