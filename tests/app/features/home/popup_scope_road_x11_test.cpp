// The chat screen's popups, sheets and dialogs opened once each in the real App inside the host's window, on
// the X server against the local backend and gateway. Each of them reads its texts through the app's
// localization scope: a lookup outside every scope is a programming error, which fails the test.

#include "app/features/home/home_road_fixture.h"

#include "features/home/widgets/parameters_overlay.h"
#include "features/home/widgets/voting_tutorial_dialog.h"
#include "shared/services/sheets.h"
#include "shared/widgets/zuno_modal_dialog.h"

namespace {

class PopupScopeRoadTest : public HomeRoadFixture {
protected:
    /// The shown widget of type W named `name`, once there is one.
    template <typename W = QWidget>
    W* waitForShown(const QString& name) {
        W* shown = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                for (W* widget : m_window.findChildren<W*>(name)) {
                    if (widget->isVisible()) {
                        shown = widget;
                        return true;
                    }
                }
                return false;
            },
            kHomeRoadWaitMs);
        return found ? shown : nullptr;
    }

    bool waitForGone(const QString& name) {
        return QTest::qWaitFor(
            [&] {
                const QList<QWidget*> widgets = m_window.findChildren<QWidget*>(name);
                return std::none_of(widgets.begin(), widgets.end(),
                                    [](const QWidget* widget) { return widget->isVisible(); });
            },
            kHomeRoadWaitMs);
    }

    /// Opens the popup `trigger` opens, then dismisses it with a press beside the card.
    void openAnchoredPopup(const QString& trigger, const QString& card) {
        clickWidget(find(trigger));
        ASSERT_NE(waitForShown(card), nullptr) << card.toStdString();
        snap(card);
        QWidget* layer = waitForShown(QStringLiteral("anchoredPortalLayer"));
        ASSERT_NE(layer, nullptr);
        clickWidget(layer, QPoint(4, 4));
        ASSERT_TRUE(waitForGone(card)) << card.toStdString();
    }

    void finishDialog(const QString& name) {
        auto* dialog = waitForShown<ZunoModalDialog>(name);
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        snap(name);
        dialog->finish(QString());
        ASSERT_TRUE(waitForGone(name)) << name.toStdString();
    }

    void finishSheet(const QString& content) {
        QWidget* shown = waitForShown(content);
        ASSERT_NE(shown, nullptr) << content.toStdString();
        snap(content);
        Sheets::finish(shown, QVariant());
        ASSERT_TRUE(waitForGone(content)) << content.toStdString();
    }
};

TEST_F(PopupScopeRoadTest, EveryPopupOfTheChatScreenReadsTheAppsTexts) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4")),
         LocalGateway::model(QStringLiteral("openai/gpt-4.1"), QStringLiteral("GPT-4.1"))});
    m_snapPrefix = QStringLiteral("popup_scope_road_");
    ASSERT_NO_FATAL_FAILURE(signIn());

    ASSERT_NO_FATAL_FAILURE(
        openAnchoredPopup(QStringLiteral("parametersButton"), QStringLiteral("parametersOverlay")));
    ASSERT_NO_FATAL_FAILURE(
        openAnchoredPopup(QStringLiteral("attachButton"), QStringLiteral("attachmentOptionsOverlay")));

    clickWidget(find(QStringLiteral("modelButton")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("listOfModelsPage")));

    // Battle mode: its first use explains the vote, and its banner explains the mode.
    clickWidget(find(QStringLiteral("aiActionsButton")));
    ASSERT_NE(waitForShown(QStringLiteral("aiActionsBottomSheet")), nullptr);
    clickWidget(waitForShown(QStringLiteral("battleCard")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("votingTutorialDialog")));
    clickWidget(waitForShown(QStringLiteral("comparisonBanner")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("modeInfoDialog")));

    // The side-by-side selector and the picker of each of its models.
    clickWidget(find(QStringLiteral("aiActionsButton")));
    clickWidget(waitForShown(QStringLiteral("sideBySideCard")));
    ASSERT_NE(waitForShown(QStringLiteral("sideBySideDialog")), nullptr);
    snap(QStringLiteral("side_by_side"));
    clickWidget(waitForShown(QStringLiteral("modelACard")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("listOfModels")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("sideBySideDialog")));
}

}  // namespace
