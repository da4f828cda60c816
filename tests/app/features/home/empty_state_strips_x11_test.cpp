// The empty states' sideways strips under a real pointer: another client moves the mouse and presses its
// button through XTest, so the events come from the X server the way a person's do, and a click on a
// tile acts while a drag that starts on it scrolls the strip and acts on nothing.

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/empty_ask_chat_state.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_header.h"

#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/desktop_wait.h"
#include "support/settle_events.h"
#include "support/x11_pointer.h"
#include "support/x11_typist.h"

#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>

namespace {

/// A strip that scrolls by drag, by its object name.
struct StripCase {
    const char* name;
    const char* stripName;
};

class EmptyStateStripsX11Test : public HomeCubitFixture, public ::testing::WithParamInterface<StripCase> {
protected:
    EmptyStateStripsX11Test() {
        m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        m_contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
    }
    ~EmptyStateStripsX11Test() override {
        m_typist.leftButton(false);
        m_harness.root.reset();
        settleEvents();
    }

    /// Shows the strip of the case and returns the tile to press; `acted` then says whether it acted.
    QWidget* showStrip(std::function<bool()>& acted) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        m_harness.add(scroll);
        QWidget* tile = nullptr;
        if (QLatin1String(GetParam().stripName) == QLatin1String("shortcutsSection")) {
            // On the real clock, as the app's chips run their press on it.
            auto* state = new EmptyAskChatState(cubit, m_attachments, scroll, Clock::system(), nullptr);
            scroll->setWidget(state);
            tile = state->shortcutChips().first();
            acted = [this] { return cubit->state().isBattleModeEnabled; };
        } else {
            for (const char* name : {"Ada", "Grace", "Hedy", "Radia", "Barbara"}) {
                awaitTask(m_personas->addPersona(QLatin1String(name), QStringLiteral("A voice."), {}));
            }
            auto* state = new EmptyWriteChatState(cubit, m_personas, m_contexts);
            scroll->setWidget(state);
            PersonaPressTarget* card = state->personaCards().first();
            EXPECT_NE(m_personas->state().selectedPersona->name, card->persona().name);
            const QString name = card->persona().name;
            tile = card;
            acted = [this, name] { return m_personas->state().selectedPersona->name == name; };
        }
        m_harness.root->resize(480, 900);
        m_harness.root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_harness.root.get(), kDesktopWaitMs));
        settleEvents();
        m_strip = m_harness.root->findChild<QScrollArea*>(QLatin1String(GetParam().stripName));
        EXPECT_NE(m_strip, nullptr);
        return tile;
    }

    /// Sends the pointer to `inWindow` of the window; true when that moves it, so the window gets a move.
    bool sendMove(QPoint inWindow) {
        if (QCursor::pos() == m_harness.root->mapToGlobal(inWindow)) {
            return false;
        }
        m_typist.movePointer(static_cast<xcb_window_t>(m_harness.root->winId()), inWindow.x(), inWindow.y());
        return true;
    }

    /// Moves the pointer to `inWindow` of the window and waits until the window has the move.
    void pointAt(QPoint inWindow) {
        if (sendMove(inWindow)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_echo.lastMove == inWindow; }, kDesktopWaitMs))
                << "the window never had the move to " << inWindow.x() << "," << inWindow.y();
        }
    }

    /// Waits until the window has had `count` releases of the button in all, and what they set off.
    void awaitReleases(int count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_echo.releases == count; }, kDesktopWaitMs))
            << "the window had " << m_echo.releases << " releases, not " << count;
        settleEvents();
    }

    /// Gives a tile that took a press for a tap the time to act (its bump lasts 300 ms), so that a test
    /// can tell it did not.
    static void watchForAnAct() {
        settleEvents();
        QTest::qWait(400);
        settleEvents();
    }

    int scrolled() const { return m_strip->horizontalScrollBar()->value(); }

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    std::shared_ptr<FileAttachmentCubit> m_attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    KitHarness m_harness{{480, 900}};
    Typist m_typist;
    PointerEcho m_echo;
    QScrollArea* m_strip = nullptr;
};

TEST_P(EmptyStateStripsX11Test, ADragScrollsTheStripAndAClickActsOnTheTile) {
    std::function<bool()> acted;
    QWidget* tile = showStrip(acted);
    ASSERT_NE(m_strip, nullptr);
    ASSERT_GT(m_strip->horizontalScrollBar()->maximum(), 0) << "the strip overflows 480 wide";
    ASSERT_FALSE(acted());

    // A drag that starts on the tile and lasts longer than a long press; the path is fixed in the window,
    // as the tile moves with the strip. The press and the moves go out together, as a hand's do, and
    // only the hold in the middle waits for the window to have them.
    std::string why;
    auto findTile = [tile] { return tile; };
    auto middle = pointOf(QPoint(-1, -1));
    ASSERT_NE(waitForRestingTarget(findTile, middle, why).widget, nullptr) << why;
    QPoint at = tile->mapTo(m_harness.root.get(), tile->rect().center());
    ASSERT_NO_FATAL_FAILURE(pointAt(at));
    m_typist.leftButton(true);
    for (int step = 0; step < 12; ++step) {
        at.rx() -= 10;
        sendMove(at);
        if (step == 5) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_echo.lastMove == at; }, kDesktopWaitMs));
            QTest::qWait(PersonaPressTarget::kLongPressMs + 100);
        }
    }
    m_typist.leftButton(false);
    ASSERT_NO_FATAL_FAILURE(awaitReleases(1));
    watchForAnAct();
    EXPECT_EQ(scrolled(), 120) << "the strip followed the pointer";
    EXPECT_FALSE(acted()) << "a drag is no click";
    EXPECT_EQ(m_harness.root->findChild<EditPersonaDialog*>(), nullptr) << "a drag is no long press";

    // A click that wobbles less than the drag distance, on what the strip still shows of the tile.
    const int before = scrolled();
    QWidget* viewport = m_strip->viewport();
    const QRect shownInViewport =
        QRect(tile->mapTo(viewport, QPoint()), tile->size()).intersected(viewport->rect());
    ASSERT_FALSE(shownInViewport.isEmpty()) << "the tile is still on the strip";
    const QPoint shownPart = viewport->mapTo(m_harness.root.get(), shownInViewport.center());
    ASSERT_NO_FATAL_FAILURE(pointAt(shownPart));
    m_typist.leftButton(true);
    sendMove(shownPart + QPoint(1, 1));
    m_typist.leftButton(false);
    ASSERT_NO_FATAL_FAILURE(awaitReleases(2));
    EXPECT_TRUE(QTest::qWaitFor(acted, kDesktopWaitMs)) << "the click reached the tile";
    EXPECT_EQ(scrolled(), before) << "a click does not scroll";
}

INSTANTIATE_TEST_SUITE_P(Strips, EmptyStateStripsX11Test,
                         ::testing::Values(StripCase{"ask_shortcuts", "shortcutsSection"},
                                           StripCase{"write_personas", "writePersonaStrip"}),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return info.param.name; });

}  // namespace
