/*
 * Opens the voting tutorial in a host window, checks that its texts and button are shown uncut,
 * and closes it once by its button and once by a click outside the card. The task returned by
 * open() is kept, so the test can see that it stays unfinished while the dialog is up and finishes
 * after either way of closing.
 */
#include "features/home/widgets/voting_tutorial_dialog.h"

#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_button.h"

#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One way to close the dialog; the name becomes part of the test's name and may hold only letters,
// digits and underscores.
struct TutorialCloseCase {
    const char* name;
    /// Closes the shown dialog the way a user would.
    std::function<void(VotingTutorialDialog&)> close;
};

class VotingTutorialClose : public ::testing::TestWithParam<TutorialCloseCase> {
protected:
    // The dialog history is shared by the whole process, so entries left here would be seen by
    // later tests.
    void TearDown() override { Dialogs::clearHistory(); }
};

TEST_P(VotingTutorialClose, ExplainsTheVoteAndEndsTheWait) {
    // Declared before the task below, so the task is destroyed before the window it was opened on.
    KitHarness harness({800, 1000});
    harness.root->show();
    settleEvents();
    QCoro::Task<> shown = VotingTutorialDialog::open(harness.root.get());
    settleEvents();
    auto* dialog = harness.root->findChild<VotingTutorialDialog*>(QStringLiteral("votingTutorialDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(Dialogs::history().last().objectName, QStringLiteral("votingTutorialDialog"));

    QStringList shownTexts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        shownTexts.append(label->text());
        // A wrapped label is cut when it is too low for its text at the width it got; a
        // single-line label is cut when it is too narrow.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "cut: " << qPrintable(label->text());
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << "cut: " << qPrintable(label->text());
        }
    }
    for (const char* expected :
         {"How voting works", "A is better", "B is better", "It's a tie", "Both are bad"}) {
        // Compares whole label texts, so a longer label that merely contains the phrase does not
        // count.
        EXPECT_TRUE(shownTexts.contains(QString::fromUtf8(expected))) << expected;
    }
    const QWidget* card = dialog->findChild<QWidget*>(QStringLiteral("dialogCard"));
    EXPECT_LE(card->width(), VotingTutorialDialog::kMaxWidth);
    auto* gotIt = dialog->findChild<ZunoButton*>(QStringLiteral("votingTutorialGotIt"));
    EXPECT_EQ(gotIt->options().text, QStringLiteral("Got it"));
    EXPECT_TRUE(captionFits(*gotIt));
    harness.snap(QStringLiteral("voting_tutorial"));

    // Checked before closing, or a task that finished as soon as the dialog opened would pass as
    // well.
    EXPECT_FALSE(shown.isReady());
    GetParam().close(*dialog);
    // Lets the waiting task resume and the closed dialog leave the tree before both are checked.
    settleEvents();
    EXPECT_TRUE(shown.isReady());
    EXPECT_EQ(harness.root->findChild<VotingTutorialDialog*>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, VotingTutorialClose,
                         ::testing::Values(TutorialCloseCase{"got_it",
                                                             [](VotingTutorialDialog& dialog) {
                                                                 auto* button = dialog.findChild<ZunoButton*>(
                                                                     QStringLiteral("votingTutorialGotIt"));
                                                                 QTest::mouseClick(button, Qt::LeftButton, {},
                                                                                   button->rect().center());
                                                             }},
                                           TutorialCloseCase{"tap_outside",
                                                             [](VotingTutorialDialog& dialog) {
                                                                 // Sent to the dialog itself, in its own coordinates,
                                                                 // near the corner and away from the card.
                                                                 QTest::mouseClick(&dialog, Qt::LeftButton,
                                                                                   {}, QPoint(4, 4));
                                                             }}),
                         [](const ::testing::TestParamInfo<TutorialCloseCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
