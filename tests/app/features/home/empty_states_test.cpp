/*
 * Runs the home screen's three empty states (ask, write and imagine) as real widgets over real
 * cubits, and checks what a tap, drag or dialog does to the cubits' state. A fixture holds the
 * cubits, a fake set of desktop tools and a window; its helpers put a state into that window and
 * return it. A test then sends input, lets queued events run, and reads the result back from a
 * cubit or from the rebuilt widgets. Timed presses follow the fixture's clock, which moves only
 * when a test advances it, while drags, launched tools and stored changes need real waiting.
 */
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/empty_ask_chat_state.h"
#include "features/home/widgets/empty_imagine_chat_state.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/persona/add_persona_dialog.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_header.h"

#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "platform/config/app_config.h"

#include "shared/services/dialogs.h"
#include "shared/widgets/apple_intelligence_glow.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"

#include "platform/desktop/xdg_url_launcher.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/fake_xdg_tools.h"
#include "support/settle_events.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The dialog history and the current app config are shared by the whole process, so the fixture
// resets the first at both ends of a test and puts the second back when the test is over.
class EmptyStatesTest : public HomeCubitFixture {
protected:
    EmptyStatesTest() {
        Dialogs::clearHistory();
        m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        m_contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
    }
    // The window goes first, while the cubits its widgets were built on are still members.
    // Settling events afterwards lets leftover deferred work run before those members are
    // destroyed.
    ~EmptyStatesTest() override {
        AppConfig::setCurrent(m_previousConfig);
        m_harness.root.reset();
        settleEvents();
        Dialogs::clearHistory();
    }

    // The returned state belongs to the scroll area and so to the harness window: it lives until
    // the root is reset, and callers must not delete it. Personas that should be there from the
    // start have to be stored before this call.
    EmptyWriteChatState* showWriteState() {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* state = new EmptyWriteChatState(cubit, m_personas, m_contexts);
        scroll->setWidget(state);
        // With no margins the scroll area fills the window, so resizing the root to 480 gives the
        // scroll area those 480 pixels too.
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        m_harness.add(scroll);
        m_harness.root->show();
        settleEvents();
        return state;
    }

    // Builds the ask state under a config made for this one test. With an empty address the
    // variable is left out altogether, which is the case without a guide video.
    EmptyAskChatState* showAskState(const QString& howToAddress = QString()) {
        QProcessEnvironment environment;
        if (!howToAddress.isEmpty()) {
            environment.insert(QStringLiteral("QUILLOX_HOW_TO_VIDEO_URL"), howToAddress);
        }
        // The config is made current before the widget is constructed, so the state is built under
        // it. The environment object starts empty, so variables of the shell that runs the tests
        // do not get in through it.
        AppConfig::setCurrent(AppConfig::load(environment, m_dir.filePath(QStringLiteral("no-config.json"))));
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The state gets the fixture's clock, so a chip's press stands still until the test
        // advances it.
        auto* state = new EmptyAskChatState(cubit, m_attachments, scroll, clock, &m_launcher);
        scroll->setWidget(state);
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        m_harness.add(scroll);
        m_harness.root->show();
        settleEvents();
        return state;
    }

    // Waits for the add to finish and then takes the last entry of the list, so it relies on the
    // cubit appending new personas.
    PersonaModel storedPersona(const QString& name, const QString& description) {
        awaitTask(m_personas->addPersona(name, description, {}));
        settleEvents();
        return m_personas->state().personas.last();
    }

    // Reports a missing label by its name. It uses EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    static ElidedLabel* partOf(QWidget* card, const char* name) {
        auto* label = card->findChild<ElidedLabel*>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        return label;
    }

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    std::shared_ptr<FileAttachmentCubit> m_attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    // Taken while the members are initialised, before a test body can replace the config through
    // showAskState, so the destructor has the right one to restore.
    AppConfig m_previousConfig = AppConfig::current();
    // Declared ahead of the launcher, so the fake tools are set up before it is constructed and
    // outlive it on the way down.
    FakeXdgTools m_tools;
    XdgUrlLauncher m_launcher;
    KitHarness m_harness{{800, 1000}};
};

// ---- Ask -------------------------------------------------------------------------------------------------

TEST_F(EmptyStatesTest, AskShortcutsActOnlyOnceThePressHasPlayedForwardAndBack) {
    EmptyAskChatState* state = showAskState();
    // The labels are in strip order, and the chip numbers used further down are positions in this
    // list.
    const QStringList labels{QStringLiteral("Start an AI Battle"), QStringLiteral("Edit Image"),
                             QStringLiteral("Analyze Doc"), QStringLiteral("Customize Model"),
                             QStringLiteral("Search In Web")};
    ASSERT_EQ(state->shortcutChips().size(), labels.size());
    for (qsizetype index = 0; index < labels.size(); ++index) {
        EXPECT_EQ(state->shortcutChips().at(index)->accessibleName(), labels.at(index));
    }

    struct Flip {
        int chip;
        std::function<bool(const HomeState&)> flag;
    };
    // Covers the three chips that flip a flag in the home state; the chips at 1 and 2, for images
    // and documents, are not tapped here.
    const QList<Flip> flips{{0, [](const HomeState& home) { return home.isBattleModeEnabled; }},
                            {3, [](const HomeState& home) { return home.isParametersPortalVisible; }},
                            {4, [](const HomeState& home) { return home.isWebSearchEnabled; }}};
    for (const Flip& flip : flips) {
        SCOPED_TRACE(labels.at(flip.chip).toStdString());
        QWidget* chip = state->shortcutChips().at(flip.chip);
        // Two taps per chip: the first must turn the flag on, the second off, so the next chip
        // starts from a state with this flag cleared.
        for (const bool expected : {true, false}) {
            clickShown(chip);
            // Brackets the moment of action. At 299 ms the flag must still have its old value, and
            // 20 ms later, at 319 ms, it must have changed, so the press has to finish between the
            // two.
            clock.advance(std::chrono::milliseconds(299));
            settleEvents();
            EXPECT_EQ(flip.flag(cubit->state()), !expected) << "nothing happens during the press";
            clock.advance(std::chrono::milliseconds(20));
            settleEvents();
            EXPECT_EQ(flip.flag(cubit->state()), expected) << "a second tap switches it back";
        }
    }
}

TEST_F(EmptyStatesTest, AskShortcutStripScrollsSidewaysUnderAMouseDrag) {
    EmptyAskChatState* state = showAskState();
    m_harness.root->resize(480, 1000);
    settleEvents();
    auto* strip = state->findChild<QScrollArea*>(QStringLiteral("shortcutsSection"));
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "five chips do not fit 480 wide";
    QWidget* viewport = strip->viewport();
    // Starts 20 pixels inside the right edge and goes left by 20 steps of 15, 300 in all. In a
    // viewport 480 wide that runs from 460 to 160, so the pointer stays inside the strip.
    QPoint at(viewport->width() - 20, viewport->height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    for (int step = 0; step < 20; ++step) {
        at.rx() -= 15;
        // A move has no button of its own, hence NoButton, but lists the left one as held, which
        // is what makes it part of a drag. It is sent straight to the viewport, so the real
        // pointer plays no part.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        // Qt's drag recogniser reads the system clock, so the moves need real time between them.
        QTest::qWait(5);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Polls because the scroll may come after the release. It asks only for some movement, not for
    // the full 300 pixels.
    ASSERT_TRUE(QTest::qWaitFor([strip] { return strip->horizontalScrollBar()->value() > 0; }, 2000));
    EXPECT_FALSE(cubit->state().isBattleModeEnabled) << "a drag is no tap";
}

TEST_F(EmptyStatesTest, AskHowToButtonOpensTheConfiguredVideoAndIsHiddenWithoutOne) {
    EXPECT_EQ(showAskState()->howToButton(), nullptr);
    // The second state needs a window of its own: showAskState adds to the harness's layout, so
    // without a new harness both states would share one window.
    m_harness.root.reset();
    m_harness = KitHarness{{800, 1000}};
    const QString address = QStringLiteral("https://example.org/how-to");
    EmptyAskChatState* state = showAskState(address);
    ASSERT_NE(state->howToButton(), nullptr);
    clickShown(state->howToButton());
    // The launcher starts a separate process, which the test clock does not govern, so this waits
    // in real time for the fake tool to record its run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_tools.ran(QStringLiteral("xdg-open")); }, 5000));
    EXPECT_EQ(m_tools.argumentsOf(QStringLiteral("xdg-open")), QStringList{address});
}

TEST_F(EmptyStatesTest, AskStateScreenshotsShowTheGreetingShortcutsAndGuideWhole) {
    EmptyAskChatState* state = showAskState(QStringLiteral("https://example.org/how-to"));
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        // Runs once per theme, and the theme's text is appended to the name so that the pictures
        // do not overwrite one another.
        m_harness.inEachTheme([&](const QString& theme) {
            const QString where = QStringLiteral("empty_ask_%1").arg(width) + theme;
            TestScreenshots::save(m_harness.root.get(), where);
            for (QLabel* label : state->findChildren<QLabel*>()) {
                // Only visible, single-line labels with text are measured. A wrapping label may be
                // narrower than its size hint and still show everything, while a single line
                // narrower than its hint is cut.
                if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_LE(label->sizeHint().width(), label->width())
                        << qPrintable(where) << ": " << qPrintable(label->text());
                }
            }
            for (QWidget* chip : state->shortcutChips()) {
                EXPECT_GE(chip->width(), chip->sizeHint().width()) << qPrintable(chip->accessibleName());
            }
        });
    }
}

TEST_F(EmptyStatesTest, WriteStateOffersTheFirstPersonaThenTheStripWithTheNewOneSelected) {
    EmptyWriteChatState* state = showWriteState();
    // The strip exists from the start and is merely hidden, so findChild returns it even with no
    // persona stored.
    EXPECT_FALSE(state->findChild<QWidget*>(QStringLiteral("writePersonaStrip"))->isVisible());
    ASSERT_TRUE(state->createFirstPersonaButton()->isVisible());
    EXPECT_EQ(state->createFirstPersonaButton()->options().text, QStringLiteral("Create New Persona"));
    m_harness.snap(QStringLiteral("empty_write_no_persona_800"));

    clickShown(state->createFirstPersonaButton());
    auto* dialog = m_harness.root->findChild<AddPersonaDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<ZunoTextField*>(QStringLiteral("personaNameField"))->setText(QStringLiteral("Ada"));
    dialog->findChild<ZunoTextField*>(QStringLiteral("personaUrlField"))
        ->setText(QStringLiteral("https://example.org"));
    dialog->createPersona();
    // The persona is created asynchronously, and the card appears only once the cubit's new state
    // has reached the widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->personaCards().size() == 1; }, 5000));
    settleEvents();
    EXPECT_TRUE(state->findChild<QWidget*>(QStringLiteral("writePersonaStrip"))->isVisible());
    EXPECT_FALSE(state->createFirstPersonaButton()->isVisible());
    // Both positions are mapped to the state, since x values are comparable only in one coordinate
    // system, whatever parents the two widgets have.
    EXPECT_LT(state->addTile()->mapTo(state, QPoint()).x(),
              state->personaCards().first()->mapTo(state, QPoint()).x())
        << "the add tile comes first";
    EXPECT_NE(state->personaCards().first()->findChild<QWidget*>(QStringLiteral("writePersonaEditIcon")),
              nullptr)
        << "the new persona is the selected one";
}

TEST_F(EmptyStatesTest, WriteCardsSelectOnTapEditOnRightClickAndCutLongTexts) {
    storedPersona(
        QStringLiteral("A persona with a name far too long for its card"),
        QStringLiteral("A description that goes on and on about tone, audience, vocabulary, rhythm and the "
                       "many other things a writing voice is made of."));
    storedPersona(QStringLiteral("Grace"), QStringLiteral("Short."));
    EmptyWriteChatState* state = showWriteState();
    ASSERT_EQ(state->personaCards().size(), 2);
    PersonaPressTarget* longCard = state->personaCards().first();
    EXPECT_TRUE(partOf(longCard, "writePersonaName")->isElided());
    // The label's text holds the lines as laid out, joined by newlines: none means one line, and
    // two mean three lines.
    EXPECT_EQ(partOf(longCard, "writePersonaName")->text().count(QLatin1Char('\n')), 0);
    EXPECT_TRUE(partOf(longCard, "writePersonaDescription")->isElided());
    EXPECT_EQ(partOf(longCard, "writePersonaDescription")->text().count(QLatin1Char('\n')), 2)
        << "three lines";

    // The name is copied and the card is looked up again for the second tap, so nothing here
    // depends on the same card widget surviving a change of selection.
    const QString longName = longCard->persona().name;
    clickShown(longCard);
    EXPECT_EQ(m_personas->state().selectedPersona->name, longName);
    clickShown(state->personaCards().first());
    EXPECT_EQ(m_personas->state().selectedPersona->name, longName) << "tapping the selected card keeps it";

    clickShown(state->personaCards().at(1), Qt::RightButton);
    auto* edit = m_harness.root->findChild<EditPersonaDialog*>();
    ASSERT_NE(edit, nullptr);
    // The answer has to be queued before deletePersona asks its question, as no one is there to
    // press a button.
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    awaitTask(edit->deletePersona());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->personaCards().size() == 1; }, 5000));
    EXPECT_TRUE(m_personas->state().selectedPersona) << "deleting another persona keeps the selection";

    Dialogs::setNextAnswer(QStringLiteral("delete"));
    // Built directly instead of through a right click, and without a parent, so the test deletes
    // it itself. It removes the last persona, after which nothing may remain selected.
    auto* editSelected = new EditPersonaDialog(*m_personas->state().selectedPersona, m_personas, m_contexts);
    awaitTask(editSelected->deletePersona());
    delete editSelected;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_personas->state().personas.isEmpty(); }, 5000));
    EXPECT_FALSE(m_personas->state().selectedPersona);
}

TEST_F(EmptyStatesTest, WriteToolsAreAllAtHandAndImproveReplacesTheInput) {
    EmptyWriteChatState* state = showWriteState();
    const QStringList names{QStringLiteral("summarizeTool"), QStringLiteral("humanizeTool"),
                            QStringLiteral("humanCheckTool"), QStringLiteral("improveTool"),
                            QStringLiteral("makeShorterTool")};
    ASSERT_EQ(state->toolCards().size(), names.size());
    for (qsizetype index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names.at(index).toStdString());
        QWidget* card = state->toolCards().at(index);
        EXPECT_EQ(card->objectName(), names.at(index)) << "grid order";
        EXPECT_TRUE(card->isEnabled());
        // Checks the shape rather than a fixed size: a card 360 wide passes at 80 high (4.5) and
        // at 84 (about 4.29), but not at 85 (about 4.24).
        EXPECT_NEAR(double(card->width()) / card->height(), 4.5, 0.25);
    }
    // Puts text in first, so that the exact comparison below tells replacing from appending.
    cubit->updatePrefilledInputText(QStringLiteral("typed by the user"));
    clickShown(state->toolCards().at(3));
    EXPECT_EQ(cubit->state().prefilledInputText,
              QStringLiteral("Please improve the writing of the following text:\n\n"));
    EXPECT_TRUE(Dialogs::history().isEmpty()) << "Improve opens no dialog";
}

TEST_F(EmptyStatesTest, WriteStateScreenshotsShowEveryPartWhole) {
    storedPersona(QStringLiteral("LinkedIn Expert"),
                  QStringLiteral("Persona based on content from https://example.org/me"));
    storedPersona(QStringLiteral("Release Notes"),
                  QStringLiteral("Crisp, friendly notes about what changed."));
    // Selects the first persona before the state is built, so the pictures do not depend on which
    // one adding left selected.
    m_personas->selectPersona(m_personas->state().personas.first());
    EmptyWriteChatState* state = showWriteState();
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        m_harness.inEachTheme([&](const QString& theme) {
            const QString where = QStringLiteral("empty_write_%1").arg(width) + theme;
            TestScreenshots::save(m_harness.root.get(), where);
            for (QWidget* card : state->toolCards()) {
                auto* title = card->findChild<ElidedLabel*>(QStringLiteral("writeToolTitle"));
                EXPECT_FALSE(title->isElided()) << qPrintable(where) << ": " << qPrintable(title->fullText());
                EXPECT_LE(card->geometry().right(), state->width()) << qPrintable(where);
            }
            auto* title = state->findChild<ElidedLabel*>(QStringLiteral("writeEmptyTitle"));
            EXPECT_FALSE(title->isElided()) << qPrintable(where);
        });
    }
}

// ---- Imagine ---------------------------------------------------------------------------------------------

TEST_F(EmptyStatesTest, ImagineStateShowsItsNineShortcutsWithTheirPictures) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* state = new EmptyImagineChatState(cubit, scroll);
    scroll->setWidget(state);
    m_harness.layout->setContentsMargins(0, 0, 0, 0);
    m_harness.add(scroll);
    m_harness.root->show();
    settleEvents();
    const QStringList titles{QStringLiteral("Add person to scene"),
                             QStringLiteral("Swap backgrounds"),
                             QStringLiteral("Replace element"),
                             QStringLiteral("Clothes swap"),
                             QStringLiteral("Create multiple angles"),
                             QStringLiteral("Change facial expressions"),
                             QStringLiteral("Change illustration colors"),
                             QStringLiteral("Edit illustrations"),
                             QStringLiteral("Remove objects")};
    ASSERT_EQ(state->featureCards().size(), titles.size());
    EXPECT_TRUE(state->recipeButton()->isEnabled());
    EXPECT_LE(state->recipeButton()->width(), 300);
    // The button's direct parent must be the glow widget, as the cast goes one level up only; full
    // opacity means the glow is showing.
    EXPECT_EQ(qobject_cast<AppleIntelligenceGlow*>(state->recipeButton()->parentWidget())->glowOpacity(), 1);
    // The shortcuts whose sheets exist: all but replace element, clothes swap and multiple angles.
    const QList<bool> enabled{true, true, false, false, false, true, true, true, true};
    // Titles, enabled flags and cards are matched by position, so a new or moved card needs both
    // lists changed together.
    for (qsizetype index = 0; index < titles.size(); ++index) {
        QWidget* card = state->featureCards().at(index);
        EXPECT_EQ(card->findChild<ElidedLabel*>(QStringLiteral("featureCardTitle"))->fullText(),
                  titles.at(index));
        EXPECT_EQ(card->isEnabled(), enabled.at(index)) << qPrintable(titles.at(index));
        EXPECT_LE(card->height(), EmptyImagineChatState::kCardMaxHeight);
        EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("featurePicture")).size(), 2)
            << qPrintable(titles.at(index)) << ": an example picture did not load";
    }
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        m_harness.inEachTheme([&](const QString& theme) {
            const QString where = QStringLiteral("empty_imagine_%1").arg(width) + theme;
            TestScreenshots::save(m_harness.root.get(), where);
            for (QWidget* card : state->featureCards()) {
                EXPECT_FALSE(card->findChild<ElidedLabel*>(QStringLiteral("featureCardTitle"))->isElided())
                    << qPrintable(where);
                EXPECT_FALSE(
                    card->findChild<ElidedLabel*>(QStringLiteral("featureCardDescription"))->isElided())
                    << qPrintable(where);
            }
        });
    }
}

}  // namespace
