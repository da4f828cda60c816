/*
 * Opens the text tool dialogs in a host window, once the way the editor does and once by clicking
 * the cards of the Write state, and checks where the result goes. A run follows one path: open a
 * dialog, set up the gateway's answer, click the run button, wait until the cubit stops loading,
 * then read the dialog, the cubit's state, the recorded requests and the toasts. The answer has to
 * be set up before the click that sends the request. The cubit is shared by successive dialogs, so
 * several tests check that one dialog's result does not show up in the next.
 */
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/text_enhancement/humanization_result_box.h"
#include "features/home/widgets/text_enhancement/humanize_check_dialog.h"
#include "features/home/widgets/text_enhancement/humanize_dialog.h"
#include "features/home/widgets/text_enhancement/improve_dialog.h"
#include "features/home/widgets/text_enhancement/shorten_dialog.h"
#include "features/home/widgets/text_enhancement/summarize_dialog.h"

#include "core/errors/detached_task.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "app/shared/toast_watch.h"
#include "support/click_shown.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QScrollArea>

namespace {

// The check differs from the other four: it is opened without an apply callback, its answer is
// JSON with a score and an explanation, and it shows a verdict instead of rewriting the field.
enum class Tool { improve, humanize, shorten, summarize, check };
// The opener decides both ends of a run. The editor passes in a text and a callback for the
// result; a card starts with an empty field and its result goes to the cubit's prefilledInputText.
enum class Opener { editor, writeCard };
enum class Outcome { output, gatewayFailure, blankField };

// The blanks and the newline at the ends are deliberate: they would be lost if the dialog or the
// request trimmed the text, and the tests compare against them.
const QString kEditorSelection = QStringLiteral("  The editor's selection.\n");
const QString kTyped = QStringLiteral("Typed into the field");

QString failureTextOf(Tool tool) {
    switch (tool) {
        case Tool::improve:
            return QStringLiteral("Failed to improve text. Please try again.");
        case Tool::humanize:
            return QStringLiteral("Failed to humanize text. Please try again.");
        case Tool::shorten:
            return QStringLiteral("Failed to shorten text. Please try again.");
        case Tool::summarize:
            return QStringLiteral("Failed to summarize text. Please try again.");
        case Tool::check:
            return QStringLiteral("Failed to check text. Please try again.");
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point here when a tool is added.
    return {};
}

// The position of each tool's card in the Write state's grid.
int writeCardOf(Tool tool) {
    switch (tool) {
        case Tool::summarize:
            return 0;
        case Tool::humanize:
            return 1;
        case Tool::check:
            return 2;
        case Tool::shorten:
            return 4;
        // Improve has no card that opens a dialog, so it ends at -1. dialogCases() reads a
        // negative position as a combination to skip; it must not reach toolCards().at(), which
        // needs a valid index.
        case Tool::improve:
            break;
    }
    return -1;
}

// Shared ground for the tests here: one shown host window, the persona and context cubits the
// Write state needs, a toast watch on the window, and a list that records what the editor callback
// receives.
class TextToolDialogsTest : public HomeCubitFixture {
protected:
    TextToolDialogsTest() {
        Dialogs::clearHistory();
        m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        m_contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
        // With no margins the page's content reaches the window's edges, so the window's width is
        // the width the widgets get.
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        // A widget counts as visible only while its ancestors are shown, so the isVisible() checks
        // in the tests depend on this call.
        m_harness.root->show();
        settleEvents();
    }
    // The order matters. The toast watch was built on the root, so it goes first; the root then
    // takes its open dialogs with it while m_applied, which their callbacks write to, still
    // exists. The dialog history is shared between tests and is cleared last.
    ~TextToolDialogsTest() override {
        m_toasts.reset();
        m_harness.root.reset();
        settleEvents();
        Dialogs::clearHistory();
    }

    // Stores a persona, makes it the selected one and returns a copy, which later changes of the
    // cubit's state do not touch.
    PersonaModel selectedPersona() {
        // The wait has to come before last() below, which must not be called on an empty list and
        // is expected to yield the persona just added.
        awaitTask(m_personas->addPersona(QStringLiteral("Ada"), QStringLiteral("Terse engineer"), {}));
        settleEvents();
        m_personas->selectPersona(m_personas->state().personas.last());
        return *m_personas->state().selectedPersona;
    }

    EmptyWriteChatState* showWriteState() {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* state = new EmptyWriteChatState(cubit, m_personas, m_contexts);
        // The scroll area takes ownership of the widget, so callers get a borrowed pointer and
        // must not delete it.
        scroll->setWidget(state);
        m_harness.add(scroll);
        settleEvents();
        return state;
    }

    /// Opens `tool`'s dialog as the editor does, with its selection and a callback into `applied`.
    TextToolDialog* openFromEditor(Tool tool, const PersonaModel& persona) {
        QWidget* context = m_harness.layout->parentWidget();
        // Appending instead of overwriting lets a test see a second call as well: comparing the
        // list with one expected entry fails if the callback ran twice.
        const auto apply = [this](const QString& text) { m_applied.append(text); };
        // The open calls return tasks that are detached, so this method comes back while the
        // dialog is still up. The persona is used by Humanize alone; tests of the other tools may
        // pass an empty one.
        switch (tool) {
            case Tool::improve:
                detach(ImproveDialog::open(context, cubit, kEditorSelection, apply));
                break;
            case Tool::humanize:
                detach(HumanizeDialog::open(context, cubit, persona, kEditorSelection, apply));
                break;
            case Tool::shorten:
                detach(ShortenDialog::open(context, cubit, kEditorSelection, apply));
                break;
            case Tool::summarize:
                detach(SummarizeDialog::open(context, cubit, kEditorSelection, apply));
                break;
            case Tool::check:
                detach(HumanizeCheckDialog::open(context, cubit, kEditorSelection));
                break;
        }
        settleEvents();
        return shownDialog();
    }

    // Returns the first text tool dialog found under the root, or null if there is none. With two
    // open at once it could return the wrong one, so tests close a dialog and settle events before
    // they open the next.
    TextToolDialog* shownDialog() const { return m_harness.root->findChild<TextToolDialog*>(); }

    void waitUntilIdle() {
        // Polls for up to ten seconds. Call it after the click that starts a run, since it ends at
        // once if nothing is loading. A failed assertion here leaves just this helper, and the
        // calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !cubit->state().isTextEnhancementLoading; }, 10000));
        settleEvents();
    }

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    // The dialogs open from a page of the app, whose root holds the theme and texts inside the host's window.
    KitHarness m_harness{{800, 1000}, ZunoTheme::darkThemeData(), KitFrame::hostWindow};
    // Declared after m_harness because members are initialised in order of declaration and this
    // one needs the root to exist.
    std::unique_ptr<ToastWatch> m_toasts = std::make_unique<ToastWatch>(m_harness.root.get(), clock);
    QStringList m_applied;
};

// ---- Each dialog from each opener, to each outcome --------------------------------------------------------

struct DialogCase {
    // Becomes the last part of the test's name, so it has to be unique and may hold only letters,
    // digits and underscores.
    std::string name;
    Tool tool;
    Opener opener;
    Outcome outcome;
};

// Builds the cross product of tools, openers and outcomes. Five tools with two openers make ten
// pairs; Improve has no card, which leaves nine, and three outcomes for each give 27 cases.
std::vector<DialogCase> dialogCases() {
    const std::vector<std::pair<Tool, const char*>> tools{{Tool::improve, "improve"},
                                                          {Tool::humanize, "humanize"},
                                                          {Tool::shorten, "shorten"},
                                                          {Tool::summarize, "summarize"},
                                                          {Tool::check, "check"}};
    const std::vector<std::pair<Outcome, const char*>> outcomes{
        {Outcome::output, "output"}, {Outcome::gatewayFailure, "failure"}, {Outcome::blankField, "blank"}};
    std::vector<DialogCase> cases;
    for (const auto& [tool, toolName] : tools) {
        for (const Opener opener : {Opener::editor, Opener::writeCard}) {
            if (opener == Opener::writeCard && writeCardOf(tool) < 0) {
                continue;  // the Write state's Improve card prefills the input instead
            }
            for (const auto& [outcome, outcomeName] : outcomes) {
                // For example, Shorten opened from its card with a blank field is named
                // shorten_card_blank.
                cases.push_back(
                    {std::string(toolName) + (opener == Opener::editor ? "_editor_" : "_card_") + outcomeName,
                     tool, opener, outcome});
            }
        }
    }
    return cases;
}

// The fixture already brings in the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class TextToolDialogRuns : public TextToolDialogsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(TextToolDialogRuns, PutTheResultWhereTheOpenerWantsItOrSayWhyNot) {
    const DialogCase& run = GetParam();
    // Selected in every case, because the Humanize card opens no dialog without a persona. The
    // other tools simply ignore it.
    const PersonaModel persona = selectedPersona();
    TextToolDialog* dialog = nullptr;
    if (run.opener == Opener::editor) {
        dialog = openFromEditor(run.tool, persona);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), kEditorSelection);
    } else {
        EmptyWriteChatState* write = showWriteState();
        clickShown(write->toolCards().at(writeCardOf(run.tool)));
        dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), QString());
        dialog->field()->setText(kTyped);
    }
    // The blank case replaces the text with spaces, a newline and a tab, so a check for an empty
    // string alone would not catch it. In the other cases the same text is set again.
    const QString given =
        run.outcome == Outcome::blankField ? QStringLiteral("  \n\t ") : dialog->field()->text();
    dialog->field()->setText(given);
    const bool isCheck = run.tool == Tool::check;
    if (run.outcome == Outcome::gatewayFailure) {
        gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("upstream down"))});
    } else {
        // The plain answer carries blanks and a newline around it, and the field is later expected
        // to hold "The result." without them: answers are trimmed, while the user's own text is
        // not.
        answerWith(isCheck ? QStringLiteral(R"({"score": 85, "explanation": "Varied rhythm."})")
                           : QStringLiteral("  The result.\n"));
    }
    // Requests are compared with this count, not with a fixed number, so the check holds whatever
    // was sent before the click.
    const qsizetype requestsBefore = gateway.completionBodies().size();
    EXPECT_FALSE(dialog->useThisButton()->isVisible());
    clickShown(dialog->runButton());

    if (run.outcome == Outcome::blankField) {
        // Checked right after the click, without waiting. A request still on its way might not be
        // counted yet, but the loading flag would already give it away.
        EXPECT_EQ(gateway.completionBodies().size(), requestsBefore) << "a blank field sends nothing";
        EXPECT_FALSE(cubit->state().isTextEnhancementLoading);
        EXPECT_FALSE(m_toasts->current());
        EXPECT_EQ(shownDialog(), dialog);
        return;
    }
    waitUntilIdle();
    // An assertion and not an expectation, because the next line reads the last request and needs
    // one to be there.
    ASSERT_EQ(gateway.completionBodies().size(), requestsBefore + 1);
    EXPECT_TRUE(lastRequestMessages().last().contains(given)) << "the text goes as typed, untrimmed";

    if (run.outcome == Outcome::gatewayFailure) {
        const std::optional<ToastWatch::Shown> toast = m_toasts->current();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->type, MessageType::error);
        EXPECT_EQ(toast->message, failureTextOf(run.tool));
        m_toasts->dismiss();
        // An unrelated change of state after the toast is gone. A dialog that showed the error on
        // any change while it is still set would bring up a second toast here.
        cubit->updatePrefilledInputText(QStringLiteral("any later state"));
        EXPECT_FALSE(m_toasts->current()) << "the failure is told once";
        EXPECT_EQ(dialog->field()->text(), given) << "the user's text stays";
        EXPECT_FALSE(dialog->useThisButton()->isVisible());
        return;
    }
    EXPECT_FALSE(m_toasts->current());
    if (isCheck) {
        ASSERT_TRUE(dialog->findChild<HumanizationResultBox*>()->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("humanScore"))->text(),
                  QStringLiteral("85% Human"));
        EXPECT_FALSE(dialog->useThisButton()->isVisible()) << "the check hands nothing on";
        return;
    }
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("The result."));
    ASSERT_TRUE(dialog->useThisButton()->isVisible());
    // Editing the result first shows that the button hands on what the field holds now and not the
    // answer as it arrived.
    dialog->field()->setText(QStringLiteral("The result, edited."));
    // Gives the chat input a known text of its own, so the editor case can prove it was left alone
    // and the card case that it was replaced.
    cubit->updatePrefilledInputText(QStringLiteral("What the chat input held"));
    clickShown(dialog->useThisButton());
    if (run.opener == Opener::editor) {
        EXPECT_EQ(m_applied, QStringList{QStringLiteral("The result, edited.")});
        EXPECT_EQ(cubit->state().prefilledInputText, QStringLiteral("What the chat input held"));
    } else {
        EXPECT_TRUE(m_applied.isEmpty());
        EXPECT_EQ(cubit->state().prefilledInputText, QStringLiteral("The result, edited."));
    }
    EXPECT_EQ(shownDialog(), nullptr) << "closed";
    // Using the result also clears it from the cubit, so the next dialog does not start with an
    // old output.
    EXPECT_FALSE(cubit->state().lastTextEnhancementOutput);
}

INSTANTIATE_TEST_SUITE_P(Openers, TextToolDialogRuns, ::testing::ValuesIn(dialogCases()),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

// ---- Options, persona, verdicts ---------------------------------------------------------------------------

TEST_F(TextToolDialogsTest, TheChosenChipsReachTheRequest) {
    // The cast is unchecked, so the type has to match the tool passed to openFromEditor().
    auto* shorten = static_cast<ShortenDialog*>(openFromEditor(Tool::shorten, PersonaModel{}));
    ASSERT_NE(shorten, nullptr);
    ASSERT_EQ(shorten->typeChips().size(), 4);
    // The filled style marks the chosen chip. The first one starts out chosen and turns outlined
    // once another is clicked, so one chip replaces the other.
    EXPECT_EQ(shorten->typeChips().first()->options().style, ZunoButtonStyle::filled) << "Remove Redundancy";
    clickShown(shorten->typeChips().at(3));
    EXPECT_EQ(shorten->shortenType(), ShortenType::percent50);
    EXPECT_EQ(shorten->typeChips().first()->options().style, ZunoButtonStyle::outlined);
    answerWith(QStringLiteral("Short."));
    clickShown(shorten->runButton());
    waitUntilIdle();
    EXPECT_TRUE(lastRequestMessages().last().contains(QLatin1String("approximately 50%")));
    // The dialog has to be closed and its events settled before the next one opens, or
    // shownDialog() could still find this one.
    shorten->closeDialog();
    settleEvents();

    auto* summarize = static_cast<SummarizeDialog*>(openFromEditor(Tool::summarize, PersonaModel{}));
    ASSERT_NE(summarize, nullptr);
    EXPECT_EQ(summarize->format(), SummaryFormat::paragraph);
    EXPECT_EQ(summarize->length(), SummaryLength::medium);
    // Both picks differ from the defaults checked above, paragraph and medium, so the prompt can't
    // match by leaving the chips untouched.
    clickShown(summarize->formatChips().at(0));
    clickShown(summarize->lengthChips().at(2));
    answerWith(QStringLiteral("Summary."));
    clickShown(summarize->runButton());
    waitUntilIdle();
    const QString prompt = lastRequestMessages().last();
    EXPECT_TRUE(prompt.contains(QLatin1String("concise list of bullet points"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QLatin1String("comprehensive summary covering all details")));
}

TEST_F(TextToolDialogsTest, HumanizeFromTheWriteCardNeedsAPersonaAndWritesAsTheSelectedOne) {
    EmptyWriteChatState* write = showWriteState();
    // No persona is selected yet, so the click must end in a toast and not in a dialog.
    clickShown(write->toolCards().at(writeCardOf(Tool::humanize)));
    EXPECT_EQ(shownDialog(), nullptr);
    const std::optional<ToastWatch::Shown> toast = m_toasts->current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Please select a persona first"));

    // The Write state is not rebuilt after this: the same card has to notice the new selection
    // when it is clicked again.
    selectedPersona();
    settleEvents();
    clickShown(write->toolCards().at(writeCardOf(Tool::humanize)));
    TextToolDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("humanizePersonaLine"))->text(),
              QStringLiteral("As: Ada"));
    dialog->field()->setText(kTyped);
    answerWith(QStringLiteral("Rewritten."));
    clickShown(dialog->runButton());
    waitUntilIdle();
    EXPECT_TRUE(lastRequestMessages().last().contains(
        QLatin1String("Persona Name: Ada\nPersona Description: Terse")));
}

// One score with the verdict text and the colour the result box must show for it.
struct VerdictCase {
    int score;
    const char* verdict;
    QColor color;
};

TEST_F(TextToolDialogsTest, TheVerdictBoxTakesItsColourFromTheScore) {
    TextToolDialog* dialog = openFromEditor(Tool::check, PersonaModel{});
    ASSERT_NE(dialog, nullptr);
    // The colours are sampled at 0, 50 and 100 and compared with their neighbours first. If two
    // neighbouring bands shared a colour, the boundary checks below could not tell them apart.
    const QColor red = HumanizationResultBox::verdictColor(0);
    const QColor orange = HumanizationResultBox::verdictColor(50);
    const QColor green = HumanizationResultBox::verdictColor(100);
    EXPECT_NE(red, orange);
    EXPECT_NE(orange, green);
    // The scores sit on both sides of each boundary. From 49 to 50 both the text and the colour
    // change; from 79 to 80 the text stays and only the colour turns from orange to green.
    for (const VerdictCase& verdict :
         {VerdictCase{49, "Likely AI-Generated", red}, VerdictCase{50, "Likely Human-Written", orange},
          VerdictCase{79, "Likely Human-Written", orange}, VerdictCase{80, "Likely Human-Written", green}}) {
        SCOPED_TRACE(verdict.score);
        answerWith(QStringLiteral(R"({"score": %1, "explanation": "Because."})").arg(verdict.score));
        // The same dialog is run four times, so the box also has to replace the verdict of the run
        // before.
        clickShown(dialog->runButton());
        waitUntilIdle();
        auto* box = dialog->findChild<HumanizationResultBox*>();
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("humanScore"))->text(),
                  QString::number(verdict.score) + QStringLiteral("% Human"));
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("humanVerdict"))->text(),
                  QLatin1String(verdict.verdict));
        EXPECT_EQ(box->color(), verdict.color);
    }
}

// ---- Nothing of one dialog reaches the next ---------------------------------------------------------------

TEST_F(TextToolDialogsTest, ADialogClosedByAClickOutsideLeavesNothingForTheNext) {
    TextToolDialog* shorten = openFromEditor(Tool::shorten, PersonaModel{});
    ASSERT_NE(shorten, nullptr);
    answerWith(QStringLiteral("Shorter."));
    clickShown(shorten->runButton());
    waitUntilIdle();
    ASSERT_TRUE(shorten->useThisButton()->isVisible());
    // The click goes to the dialog widget itself, at a point near its top left corner that lies
    // outside the card.
    QTest::mouseClick(shorten, Qt::LeftButton, {}, QPoint(3, 3));
    settleEvents();
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_FALSE(cubit->state().lastTextEnhancementOutput) << "a click outside clears the results too";

    // A different tool on the same cubit: an output left behind would show here as a visible use
    // button or a changed field.
    TextToolDialog* summarize = openFromEditor(Tool::summarize, PersonaModel{});
    ASSERT_NE(summarize, nullptr);
    EXPECT_FALSE(summarize->useThisButton()->isVisible());
    EXPECT_EQ(summarize->field()->text(), kEditorSelection);
}

TEST_F(TextToolDialogsTest, AnAnswerForAClosedDialogIsNoResultOfTheNextOne) {
    // The gate holds the answer back until it is opened, which fixes the order: close the first
    // dialog, open the second, then let the answer arrive.
    auto gate = std::make_shared<GatewayGate>();
    holdAnswers(gate, QStringLiteral("Late answer."));
    TextToolDialog* improve = openFromEditor(Tool::improve, PersonaModel{});
    ASSERT_NE(improve, nullptr);
    clickShown(improve->runButton());
    // Waits until the request has reached the gateway, so the dialog is closed with a run truly
    // under way.
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(improve->runButton()->options().loading);
    EXPECT_EQ(improve->runButton()->options().text, QStringLiteral("Improving..."));
    improve->closeDialog();
    settleEvents();

    TextToolDialog* shorten = openFromEditor(Tool::shorten, PersonaModel{});
    ASSERT_NE(shorten, nullptr);
    gate->open();
    // The cubit is still busy with the closed dialog's request, so this waits for that answer
    // although the dialog now shown has run nothing.
    waitUntilIdle();
    EXPECT_TRUE(cubit->state().lastTextEnhancementOutput) << "the engine has the late answer";
    EXPECT_FALSE(shorten->useThisButton()->isVisible()) << "but it is not this dialog's";
    EXPECT_EQ(shorten->field()->text(), kEditorSelection);
    EXPECT_FALSE(m_toasts->current());
}

// ---- Screenshots ------------------------------------------------------------------------------------------

/// Every button of `dialog` shows its caption whole and its card lies inside the window.
void expectDialogWhole(TextToolDialog* dialog, QWidget* window, const QString& where) {
    QWidget* card = dialog->findChild<QWidget*>(QStringLiteral("textToolCard"));
    ASSERT_NE(card, nullptr);
    // The card's place is mapped into the window's coordinates, because its own geometry is
    // relative to its parent.
    const QRect placed(card->mapTo(window, QPoint()), card->size());
    EXPECT_TRUE(window->rect().contains(placed)) << qPrintable(where) << " sticks out of the window";
    expectLabelsFit(card, where);
    TextContrast::expectReadable(card, where);
    for (const QLabel* heading : card->findChildren<QLabel*>(QStringLiteral("choiceGroupLabel"))) {
        // A hidden heading may be empty; the failure is one that takes up room without saying what
        // the choice is.
        EXPECT_FALSE(heading->isVisibleTo(card) && heading->text().isEmpty())
            << qPrintable(where) << ": a choice group without its label";
    }
    for (ZunoButton* button : card->findChildren<ZunoButton*>()) {
        // Hidden buttons are skipped, such as the use button before there is a result. Visibility
        // is asked relative to the card, whatever its ancestors do.
        if (button->isVisibleTo(card)) {
            EXPECT_TRUE(captionFits(*button))
                << qPrintable(where) << ": " << qPrintable(button->options().text);
            const QRect at(button->mapTo(card, QPoint()), button->size());
            EXPECT_TRUE(card->rect().contains(at))
                << qPrintable(where) << ": " << qPrintable(button->options().text);
        }
    }
}

TEST_F(TextToolDialogsTest, ScreenshotsShowEachDialogIdleRunningAndWithItsResultWhole) {
    const PersonaModel persona = selectedPersona();
    const std::vector<std::pair<Tool, const char*>> tools{{Tool::improve, "improve"},
                                                          {Tool::humanize, "humanize"},
                                                          {Tool::shorten, "shorten"},
                                                          {Tool::summarize, "summarize"},
                                                          {Tool::check, "check"}};
    // The narrow width puts the captions and the card under the most pressure. Two widths, five
    // tools and three phases make 30 pictures per theme.
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        for (const auto& [tool, name] : tools) {
            TextToolDialog* dialog = openFromEditor(tool, persona);
            ASSERT_NE(dialog, nullptr);
            const auto snap = [&](const char* phase) {
                // Shorten while running at the narrow width gives text_tool_shorten_running_480,
                // followed by the theme's suffix.
                const QString where = QStringLiteral("text_tool_%1_%2_%3")
                                          .arg(QLatin1String(name))
                                          .arg(QLatin1String(phase))
                                          .arg(width);
                m_harness.inEachTheme([&](const QString& theme) {
                    TestScreenshots::save(m_harness.root.get(), where + theme);
                    expectDialogWhole(dialog, m_harness.root.get(), where + theme);
                });
            };
            dialog->field()->setText(QString());
            snap("idle");
            dialog->field()->setText(QStringLiteral(
                "Our team have been working really very hard on the new release, and we are all of us very "
                "excited and happy to finally be able to share it with each and every one of you today."));
            // Without the gate the answer could arrive before the running phase is captured, and
            // that picture would show the result instead.
            auto gate = std::make_shared<GatewayGate>();
            holdAnswers(
                gate,
                tool == Tool::check
                    ? QStringLiteral(
                          R"({"score": 91, "explanation": "Loose, personal rhythm with uneven sentences."})")
                    : QStringLiteral("The team worked hard on the release and is glad to share it today."));
            const qsizetype before = gateway.completionBodies().size();
            clickShown(dialog->runButton());
            // The gateway's count keeps growing through the loops, so the wait is for one more
            // than before this click.
            ASSERT_TRUE(waitForCompletions(before + 1));
            settleEvents();
            snap("running");
            gate->open();
            waitUntilIdle();
            snap("result");
            dialog->closeDialog();
            settleEvents();
        }
    }
}

TEST_F(TextToolDialogsTest, ScreenshotsShowTheVerdictInItsThreeColours) {
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        TextToolDialog* dialog = openFromEditor(Tool::check, PersonaModel{});
        ASSERT_NE(dialog, nullptr);
        // One score from each colour band: 22 lies below 50, 64 between 50 and 79, and 93 at 80 or
        // above.
        for (const auto& [score, explanation] :
             {std::pair{22, "Even sentence lengths and stock phrases throughout."},
              std::pair{64, "Mostly natural, with a few tidy, formulaic transitions."},
              std::pair{93, "Irregular rhythm, asides and a personal voice."}}) {
            // The explanation is pasted into the JSON as it stands, so it must not contain quotes
            // or backslashes.
            answerWith(QStringLiteral(R"({"score": %1, "explanation": "%2"})")
                           .arg(score)
                           .arg(QLatin1String(explanation)));
            clickShown(dialog->runButton());
            waitUntilIdle();
            const QString where = QStringLiteral("text_tool_verdict_%1_%2").arg(score).arg(width);
            m_harness.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_harness.root.get(), where + theme);
                expectDialogWhole(dialog, m_harness.root.get(), where + theme);
            });
        }
        // The next width opens a dialog of its own, so this one has to be gone before the loop
        // goes round.
        dialog->closeDialog();
        settleEvents();
    }
}

}  // namespace
