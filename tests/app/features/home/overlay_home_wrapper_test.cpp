/*
 * Drives the wrapper around the home page through its window modes and through the voice model's
 * loading, failing, downloading and cancelling. The mode holder decides the layout; in the voice
 * tests a scripted host sends events through the real voice service to the wrapper, and button
 * presses come back as calls recorded by the host. Changes have to settle before anything is read.
 * The record of calls is emptied before a press whose calls are compared, so that only the calls
 * of that press are left.
 */
#include "features/home/widgets/overlay_home_wrapper.h"
#include "app/shared/kit_harness.h"
#include "core/services/native_voice_service.h"
#include "core/showcase/showcase_scope.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/model_failure_notice.h"
#include "features/home/widgets/whisper_loading_indicator.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/zuno_context_extension.h"

#include "support/await_task.h"
#include "support/click_shown.h"
#include "support/screenshot.h"
#include "support/scripted_host.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The wrapper fills a themed window, as in the root app, around a page whose text field sits at the
// bottom like the chat input.
struct WrapperHarness {
    WrapperHarness() {
        // Without margins the wrapper fills the whole window, so positions in it can be compared
        // with the window's edges.
        kit.layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addStretch();
        field = new QLineEdit(page);
        column->addWidget(field);
        wrapper = kit.add(new OverlayHomeWrapper(page, &mode, nullptr));
        kit.root->show();
        settleEvents();
    }
    void set(AppMode next) {
        // The wrapper reacts to the holder's change; settling lets the new layout finish before
        // the caller looks at it.
        mode.setValue(next);
        settleEvents();
    }
    // Declared before the kit because members are destroyed in reverse order: the wrapper holds a
    // pointer to this mode and goes with the kit while the mode is still alive.
    AppModeNotifier mode;
    KitHarness kit{{420, 900}};
    QLineEdit* field = nullptr;
    OverlayHomeWrapper* wrapper = nullptr;
};

struct LayoutCase {
    const char* name;
    AppMode mode;
    bool sidePanel;
    bool loadingIndicator;
};

class OverlayHomeWrapperLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OverlayHomeWrapperLayout, followsTheWindowModeAndKeepsTheContent) {
    WrapperHarness h;
    // The text is typed before the switch, so a page rebuilt for the new layout would be noticed
    // by its empty field.
    h.field->setText(QStringLiteral("typed before the switch"));
    h.field->setFocus();
    h.set(GetParam().mode);
    EXPECT_EQ(h.wrapper->showsSidePanel(), GetParam().sidePanel);
    EXPECT_EQ(h.wrapper->loadingIndicator() != nullptr, GetParam().loadingIndicator);
    // Comparing the pointers shows that the page was moved between the layouts and not recreated.
    // The test stops here otherwise, as the checks below use the old pointer.
    ASSERT_EQ(h.wrapper->findChild<QLineEdit*>(), h.field) << "the same field, not a new one";
    EXPECT_EQ(h.field->text(), QStringLiteral("typed before the switch"));
    EXPECT_TRUE(h.field->isVisible());
    EXPECT_TRUE(h.wrapper->content()->isAncestorOf(h.field));

    // Back to the main window's layout: the panel and the indicator go, the content stays.
    h.set(AppMode::normal);
    EXPECT_FALSE(h.wrapper->showsSidePanel());
    EXPECT_EQ(h.wrapper->loadingIndicator(), nullptr);
    EXPECT_EQ(h.field->text(), QStringLiteral("typed before the switch"));
    // In the normal layout the content covers the wrapper completely, leaving no strip where the
    // panel was.
    EXPECT_EQ(h.wrapper->content()->geometry(), h.wrapper->rect());
}

// Tray shares the normal layout, while the other three modes bring the side panel; loading alone
// adds the indicator on top of it.
INSTANTIATE_TEST_SUITE_P(Modes, OverlayHomeWrapperLayout,
                         ::testing::Values(LayoutCase{"normal", AppMode::normal, false, false},
                                           LayoutCase{"tray", AppMode::tray, false, false},
                                           LayoutCase{"overlay", AppMode::overlay, true, false},
                                           LayoutCase{"voice", AppMode::voice, true, false},
                                           LayoutCase{"loading", AppMode::loading, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayHomeWrapperTest, theLoadingIndicatorSitsCentredOverThePanel) {
    WrapperHarness h;
    h.set(AppMode::loading);
    WhisperLoadingIndicator* indicator = h.wrapper->loadingIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    const QPoint centre = indicator->mapTo(h.wrapper, indicator->rect().center());
    // QRect::center() rounds down, for example to 209 in a width of 420, so card and wrapper can
    // differ by a pixel on each axis.
    EXPECT_LE((centre - h.wrapper->rect().center()).manhattanLength(), 2);
    h.kit.snap(QStringLiteral("overlay_wrapper_loading"));

    // Level with the card, the panel shows only its own colour on either side: nothing of the card or
    // of the page under it reaches past the card.
    const QImage shown = h.wrapper->grab().toImage();
    // The card's rectangle is brought into the wrapper's coordinates, which are also the pixel
    // positions in the grabbed image at a device pixel ratio of 1.
    const QRect card(indicator->mapTo(h.wrapper, QPoint()), indicator->size());
    const QRgb panel = ZunoContextExtension::scaffoldBackgroundColor(h.wrapper).rgb();
    for (int x = 0; x < shown.width(); ++x) {
        // One pixel next to each side of the card is left out, so a blended edge does not count as
        // a stray colour.
        if (x < card.left() - 1 || x > card.right() + 1) {
            // Stops at the first wrong column instead of reporting hundreds of them.
            ASSERT_EQ(shown.pixel(x, card.center().y()), panel) << "at x " << x;
        }
    }

    h.set(AppMode::voice);
    EXPECT_EQ(h.wrapper->loadingIndicator(), nullptr);
    EXPECT_TRUE(h.wrapper->showsSidePanel());
}

// WCAG's contrast ratio of two opaque colours.
double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve for a channel between 0 and 1: a short straight part near black, a
        // power curve above it.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour always goes on top, so the order of the arguments does not matter. Black
    // and white give 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The host's failed load in the side panel, over the real voice channels.
struct VoiceWrapperHarness {
    VoiceWrapperHarness() {
        kit.layout->setContentsMargins(0, 0, 0, 0);
        wrapper = kit.add(new OverlayHomeWrapper(new QWidget, &mode, &voice));
        kit.root->show();
        mode.setValue(AppMode::overlay);
        settleEvents();
    }
    ~VoiceWrapperHarness() {
        // The voice overlay asks the host to stop as it goes; that call ends before the host does.
        kit.root.reset();
        // Handles the pending stop call while the voice service and the host, both destroyed after
        // this body, still exist.
        ScriptedHost::settle();
    }
    void failLoad() {
        host.model = ScriptedHost::Model::loading;
        // The start request is awaited first, so the service is already in a load when the host
        // reports that it failed.
        awaitTask(voice.startListening());
        host.finishModelLoad(false);
        ScriptedHost::settle();
    }
    // The order of the members matters: the service is built on the host's app, and the wrapper
    // points to the service and the mode. Destruction runs the other way round, so the host goes
    // last.
    ScriptedHost host;
    NativeVoiceService voice{host.app};
    AppModeNotifier mode;
    KitHarness kit{{420, 900}};
    OverlayHomeWrapper* wrapper = nullptr;
};

TEST(OverlayHomeWrapperTest, aFailedModelLoadIsToldWithAWayToTryAgain) {
    VoiceWrapperHarness h;
    EXPECT_EQ(h.wrapper->failureNotice(), nullptr);
    h.failLoad();
    ModelFailureNotice* notice = h.wrapper->failureNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->textLabel()->text(), ScriptedHost::kLoadFailure);
    // The whole line is on the card, neither cut nor spilling past it.
    EXPECT_GE(notice->textLabel()->height(),
              notice->textLabel()->heightForWidth(notice->textLabel()->width()));
    EXPECT_TRUE(notice->rect().contains(notice->retryButton()->geometry()));
    EXPECT_TRUE(notice->rect().contains(notice->dismissButton()->geometry()));
    EXPECT_TRUE(h.wrapper->rect().contains(QRect(notice->mapTo(h.wrapper, QPoint()), notice->size())));
    // The card is dark in either theme: both buttons keep captions that read on it.
    h.kit.inEachTheme([&](const QString& suffix) {
        TestScreenshots::save(h.kit.root.get(), QStringLiteral("overlay_wrapper_model_failure") + suffix);
        // 4.5 to 1 is WCAG's minimum for text of normal size at level AA.
        EXPECT_GE(
            contrastRatio(notice->retryButton()->contentColor(), notice->retryButton()->backgroundColor()),
            4.5)
            << suffix.toStdString();
        const QImage dismiss = notice->dismissButton()->grab().toImage();
        // The Dismiss caption is judged from its drawn pixels: more than 40 of them must have a
        // grey value above 200 out of 255, which a dark caption on the dark card would not reach.
        int light = 0;
        for (int y = 0; y < dismiss.height(); ++y) {
            for (int x = 0; x < dismiss.width(); ++x) {
                light += qGray(dismiss.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 40) << "the Dismiss caption is light on the dark card" << suffix.toStdString();
    });

    // Discards the calls made by the failed load, whose own startListening would otherwise be
    // mistaken for the retry's.
    h.host.takeCalls();
    clickShown(notice->retryButton());
    ScriptedHost::settle();
    EXPECT_EQ(h.host.takeCalls(), QStringList{QStringLiteral("voice:startListening")});
    EXPECT_EQ(h.wrapper->failureNotice(), nullptr);

    // Failing again brings the card back; dismissing takes it away without a retry.
    h.host.finishModelLoad(false);
    // No new start is requested here, because the retry above has already begun the load that now
    // fails.
    ScriptedHost::settle();
    ASSERT_NE(h.wrapper->failureNotice(), nullptr);
    clickShown(h.wrapper->failureNotice()->dismissButton());
    ScriptedHost::settle();
    EXPECT_EQ(h.wrapper->failureNotice(), nullptr);
    // The record was emptied after the retry, so an empty list proves that dismissing asked the
    // host for nothing.
    EXPECT_TRUE(h.host.takeCalls().isEmpty());
}

// The guided tour's layer takes every press over the window, so a card that needs one ends it.
TEST(OverlayHomeWrapperTest, aFailureCardOverTheGuidedTourEndsItAndTakesThePress) {
    VoiceWrapperHarness h;
    auto* target = new QPushButton(QStringLiteral("Attach"), h.wrapper->content());
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    target->show();
    settleEvents();
    ShowcaseScope scope(QStringLiteral("home"));
    ASSERT_NE(
        AIInputTour::start(target, &scope, {{target, QStringLiteral("Attach"), QStringLiteral("Files")}}),
        nullptr);
    ASSERT_TRUE(scope.isActive());

    h.failLoad();
    settleEvents();
    EXPECT_FALSE(scope.isActive());
    // The tour has to be gone from the widget tree, not merely inactive: a layer left behind would
    // swallow the press on the retry button below.
    EXPECT_EQ(h.kit.root->findChild<AIInputTour*>(), nullptr);
    ASSERT_NE(h.wrapper->failureNotice(), nullptr);
    h.host.takeCalls();
    clickShown(h.wrapper->failureNotice()->retryButton());
    ScriptedHost::settle();
    EXPECT_EQ(h.host.takeCalls(), QStringList{QStringLiteral("voice:startListening")});
}

TEST(OverlayHomeWrapperTest, theLoadingCardShowsHowFarTheDownloadHasCome) {
    VoiceWrapperHarness h;
    h.mode.setValue(AppMode::loading);
    ScriptedHost::settle();
    WhisperLoadingIndicator* card = h.wrapper->loadingIndicator();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->progressLabel()->isVisible());

    h.host.sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("model_download")},
                                 {QStringLiteral("received"), qint64(12'340'000)},
                                 {QStringLiteral("total"), qint64(147'951'465)}});
    ScriptedHost::settle();
    ASSERT_TRUE(card->progressLabel()->isVisible());
    // The byte counts are divided by a million and kept to one decimal: 12,340,000 gives 12.3 and
    // 147,951,465 gives 148.0.
    EXPECT_EQ(card->progressLabel()->text(), QStringLiteral("12.3 of 148.0 MB"));
    EXPECT_TRUE(card->rect().contains(card->progressLabel()->geometry()));
    EXPECT_GE(card->progressLabel()->width(), card->progressLabel()->sizeHint().width());
    h.kit.snap(QStringLiteral("overlay_wrapper_loading_progress"));

    // A card shown again for a later load starts without the finished download's figures.
    h.host.sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("model_download")},
                                 {QStringLiteral("received"), qint64(147'951'465)},
                                 {QStringLiteral("total"), qint64(147'951'465)}});
    ScriptedHost::settle();
    // A download whose received bytes equal the total counts as finished, so its figures are
    // dropped even before the host reports the model as loaded.
    EXPECT_FALSE(h.voice.modelDownload().has_value());
    h.host.sendStatus(QStringLiteral("model_loaded"));
    h.mode.setValue(AppMode::voice);
    ScriptedHost::settle();
    EXPECT_FALSE(h.voice.modelDownload().has_value());
    h.mode.setValue(AppMode::loading);
    ScriptedHost::settle();
    // The indicator is asked for again because the wrapper has none in voice mode; the pointer
    // taken before that switch must not be used any more.
    ASSERT_NE(h.wrapper->loadingIndicator(), nullptr);
    EXPECT_FALSE(h.wrapper->loadingIndicator()->progressLabel()->isVisible());
}

// Cancel sits on the card while a download runs, from before its first bytes, and ends it quietly.
TEST(OverlayHomeWrapperTest, theLoadingCardCancelsTheDownload) {
    VoiceWrapperHarness h;
    h.host.model = ScriptedHost::Model::loading;
    awaitTask(h.voice.startListening());
    h.mode.setValue(AppMode::loading);
    ScriptedHost::settle();
    WhisperLoadingIndicator* card = h.wrapper->loadingIndicator();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->cancelButton()->isVisible()) << "nothing to cancel while the model is read from disk";

    // Zero bytes received is already a running download, and that is enough to bring up the
    // button.
    h.host.sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("model_download")},
                                 {QStringLiteral("received"), qint64(0)},
                                 {QStringLiteral("total"), qint64(147'951'465)}});
    ScriptedHost::settle();
    ASSERT_TRUE(card->cancelButton()->isVisible());
    EXPECT_TRUE(card->rect().contains(
        QRect(card->cancelButton()->mapTo(card, QPoint()), card->cancelButton()->size())));
    EXPECT_GE(card->cancelButton()->width(), card->cancelButton()->sizeHint().width());
    // The card grew by its new lines and stays centred.
    const QPoint cardCentre = card->geometry().center();
    // The card's geometry is given in its parent's coordinates, so it is compared with the
    // parent's rect() and not with the parent's own geometry().
    const QPoint panelCentre = card->parentWidget()->rect().center();
    EXPECT_LE(std::abs(cardCentre.y() - panelCentre.y()), 1);
    h.kit.snap(QStringLiteral("overlay_wrapper_loading_cancel"));
    // Removes the startListening call from the setup, leaving the cancel request as the only one
    // to be found.
    h.host.takeCalls();

    clickShown(card->cancelButton());
    ScriptedHost::settle();
    EXPECT_EQ(h.host.takeCalls(), QStringList{QStringLiteral("voice:cancelModelDownload")});
    // A cancelled download leaves neither a load nor figures nor a failure behind, so the service
    // ends in a different state than after failLoad().
    EXPECT_FALSE(h.voice.isLoading());
    EXPECT_FALSE(h.voice.modelDownload().has_value());
    EXPECT_FALSE(h.voice.loadFailure().has_value());
    // Whatever the mode holder does next, no failure card comes up.
    h.mode.setValue(AppMode::overlay);
    ScriptedHost::settle();
    EXPECT_EQ(h.wrapper->failureNotice(), nullptr);
    EXPECT_EQ(h.wrapper->loadingIndicator(), nullptr);
}

TEST(OverlayHomeWrapperTest, thePanelIsRoundedOnTheLeftOnly) {
    WrapperHarness h;
    h.set(AppMode::overlay);
    const auto* panel = h.wrapper->findChild<QWidget*>(QStringLiteral("overlaySidePanel"));
    ASSERT_NE(panel, nullptr);
    // The mask is the region in which the panel is drawn and takes the mouse, so a corner outside
    // it is really cut off.
    const QRegion shape = panel->mask();
    const int right = panel->width() - 1;
    const int bottom = panel->height() - 1;
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(0, bottom)));
    EXPECT_TRUE(shape.contains(QPoint(right, 0)));
    EXPECT_TRUE(shape.contains(QPoint(right, bottom)));
    EXPECT_TRUE(shape.contains(QPoint(0, panel->height() / 2)));
    // On the top row, the point one radius in from the left is where the curve has ended and the
    // straight edge begins.
    EXPECT_TRUE(shape.contains(QPoint(OverlayHomeWrapper::kPanelCornerRadius, 0)));
}

TEST(OverlayHomeWrapperTest, withoutAModeHolderItKeepsTheNormalLayout) {
    auto* label = new QWidget;
    // The wrapper lives on the stack and takes the page in as a child of its content, so the page
    // is destroyed with it.
    OverlayHomeWrapper wrapper(label, nullptr, nullptr);
    EXPECT_FALSE(wrapper.showsSidePanel());
    EXPECT_EQ(label->parentWidget(), wrapper.content());
}

}  // namespace
