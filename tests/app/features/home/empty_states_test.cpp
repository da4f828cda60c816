#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/persona/add_persona_dialog.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_header.h"

#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"

#include "shared/services/dialogs.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QScrollArea>
#include <QTest>

namespace {

void clickEmptyStatePart(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << qPrintable(widget->objectName());
    QTest::mouseClick(widget, button, {}, widget->rect().center());
    settleEvents();
}

class EmptyStatesTest : public HomeCubitFixture {
protected:
    EmptyStatesTest() {
        Dialogs::clearHistory();
        m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        m_contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
    }
    ~EmptyStatesTest() override {
        m_harness.root.reset();
        settleEvents();
        Dialogs::clearHistory();
    }

    EmptyWriteChatState* showWriteState() {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* state = new EmptyWriteChatState(cubit, m_personas, m_contexts);
        scroll->setWidget(state);
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        m_harness.add(scroll);
        m_harness.root->show();
        settleEvents();
        return state;
    }

    PersonaModel storedPersona(const QString& name, const QString& description) {
        awaitTask(m_personas->addPersona(name, description, {}));
        settleEvents();
        return m_personas->state().personas.last();
    }

    static ElidedLabel* partOf(QWidget* card, const char* name) {
        auto* label = card->findChild<ElidedLabel*>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        return label;
    }

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    KitHarness m_harness{{800, 1000}};
};

TEST_F(EmptyStatesTest, WriteStateOffersTheFirstPersonaThenTheStripWithTheNewOneSelected) {
    EmptyWriteChatState* state = showWriteState();
    EXPECT_FALSE(state->findChild<QWidget*>(QStringLiteral("writePersonaStrip"))->isVisible());
    ASSERT_TRUE(state->createFirstPersonaButton()->isVisible());
    EXPECT_EQ(state->createFirstPersonaButton()->options().text, QStringLiteral("Create New Persona"));
    m_harness.snap(QStringLiteral("empty_write_no_persona_800"));

    clickEmptyStatePart(state->createFirstPersonaButton());
    auto* dialog = m_harness.root->findChild<AddPersonaDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<ZunoTextField*>(QStringLiteral("personaNameField"))->setText(QStringLiteral("Ada"));
    dialog->findChild<ZunoTextField*>(QStringLiteral("personaUrlField"))
        ->setText(QStringLiteral("https://example.org"));
    dialog->createPersona();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->personaCards().size() == 1; }, 5000));
    settleEvents();
    EXPECT_TRUE(state->findChild<QWidget*>(QStringLiteral("writePersonaStrip"))->isVisible());
    EXPECT_FALSE(state->createFirstPersonaButton()->isVisible());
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
    EXPECT_EQ(partOf(longCard, "writePersonaName")->text().count(QLatin1Char('\n')), 0);
    EXPECT_TRUE(partOf(longCard, "writePersonaDescription")->isElided());
    EXPECT_EQ(partOf(longCard, "writePersonaDescription")->text().count(QLatin1Char('\n')), 2)
        << "three lines";

    const QString longName = longCard->persona().name;
    clickEmptyStatePart(longCard);
    EXPECT_EQ(m_personas->state().selectedPersona->name, longName);
    clickEmptyStatePart(state->personaCards().first());
    EXPECT_EQ(m_personas->state().selectedPersona->name, longName) << "tapping the selected card keeps it";

    clickEmptyStatePart(state->personaCards().at(1), Qt::RightButton);
    auto* edit = m_harness.root->findChild<EditPersonaDialog*>();
    ASSERT_NE(edit, nullptr);
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    awaitTask(edit->deletePersona());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->personaCards().size() == 1; }, 5000));
    EXPECT_TRUE(m_personas->state().selectedPersona) << "deleting another persona keeps the selection";

    Dialogs::setNextAnswer(QStringLiteral("delete"));
    auto* editSelected = new EditPersonaDialog(*m_personas->state().selectedPersona, m_personas, m_contexts);
    awaitTask(editSelected->deletePersona());
    delete editSelected;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_personas->state().personas.isEmpty(); }, 5000));
    EXPECT_FALSE(m_personas->state().selectedPersona);
}

TEST_F(EmptyStatesTest, WriteToolsImproveReplacesTheInputAndTheOthersWaitForTheirScreens) {
    EmptyWriteChatState* state = showWriteState();
    const QStringList names{QStringLiteral("summarizeTool"), QStringLiteral("humanizeTool"),
                            QStringLiteral("humanCheckTool"), QStringLiteral("improveTool"),
                            QStringLiteral("makeShorterTool")};
    ASSERT_EQ(state->toolCards().size(), names.size());
    for (qsizetype index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names.at(index).toStdString());
        QWidget* card = state->toolCards().at(index);
        EXPECT_EQ(card->objectName(), names.at(index)) << "grid order";
        EXPECT_EQ(card->isEnabled(), names.at(index) == QLatin1String("improveTool"));
        EXPECT_NEAR(double(card->width()) / card->height(), 4.5, 0.25);
    }
    cubit->updatePrefilledInputText(QStringLiteral("typed by the user"));
    clickEmptyStatePart(state->toolCards().at(3));
    EXPECT_EQ(cubit->state().prefilledInputText,
              QStringLiteral("Please improve the writing of the following text:\n\n"));
    clickEmptyStatePart(state->toolCards().at(0));
    EXPECT_TRUE(Dialogs::history().isEmpty()) << "a disabled tool opens nothing";
}

TEST_F(EmptyStatesTest, WriteStateScreenshotsShowEveryPartWhole) {
    storedPersona(QStringLiteral("LinkedIn Expert"),
                  QStringLiteral("Persona based on content from https://example.org/me"));
    storedPersona(QStringLiteral("Release Notes"),
                  QStringLiteral("Crisp, friendly notes about what changed."));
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

}  // namespace
