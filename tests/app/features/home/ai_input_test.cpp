// The input bar over the real engine and the local gateway: the send rules of every mode, the keys, the
// smart paste, the clear dialogs, the engine's hand-overs, the failure toasts, the height, the snippet
// chips, drops and the one-time tour.

#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/app_context_chip.h"
#include "features/home/widgets/saved_snippet_chips.h"
#include "features/home/widgets/send_button_widget.h"

#include "core/errors/detached_task.h"
#include "core/showcase/showcase_scope.h"
#include "features/home/widgets/showcase_navigation_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_text_field.h"

#include "input_bar_fixture.h"
#include "support/gateway_gate.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace std::chrono_literals;
using input_bar_test::pressWidget;

// These tests build one real input bar over the fixture's cubit, attachments, personas and
// contexts, act on it, and read the outcome from what the gateway received, from the toasts and
// from the bar itself. The usual order is: put the engine into the wanted mode, attach files,
// build the bar with makeBar(), call one of its handlers and settle. Time is the fixture's clock,
// which moves when a test advances it, so toast times and delays are checked to the millisecond;
// height animations and gateway replies run in real time and are waited for instead. Larger rule
// sets are tables of rows fed to a single parameterised test.
class AIInputTest : public InputBarFixture {
protected:
    // The defaults give a wide dark window; the derived fixtures for screenshots and for the
    // narrow panel pass their own size and theme. The tour is marked as completed here, before a
    // test body can build a bar, because a bar offers it after one second of clock time and it
    // would then lie over the controls.
    explicit AIInputTest(QSize size = {800, 900}, ZunoThemeData theme = ZunoTheme::darkThemeData())
        : InputBarFixture(size, std::move(theme)) {
        // The tour is for a first start; these tests see the bar as every later start does.
        awaitTask(showcase->markAIInputShowcaseCompleted());
    }

    // Whatever the cubit and the attachments hold at this moment is what the bar starts with, so
    // tests that replace the cubit do so before the call. Without an argument the bar gets no
    // initial text at all. The new bar is also stored in the member that the helpers read.
    AIInput* makeBar(std::optional<QString> initial = std::nullopt) {
        // The stretch takes the free height above, so the bar sits at the bottom of the window.
        harness.layout->addStretch(1);
        bar = harness.add(new AIInput({cubit, attachments, personas, contexts, &clock}, std::move(initial)));
        harness.root->show();
        KitHarness::settle();
        return bar;
    }

    // Counts every completion request since the fixture was built and is never reset here, so
    // tests compare it with totals, not with differences.
    qsizetype completions() const { return gateway.completionBodies().size(); }
    /// The text of the last request's user message.
    QString lastUserText() const {
        // Needs at least one recorded request, since last() on an empty list is not allowed;
        // callers check the count first.
        const QJsonArray messages = gateway.completionBodies().last().value(u"messages").toArray();
        QString text;
        for (const QJsonValue& value : messages) {
            const QJsonObject message = value.toObject();
            if (message.value(u"role").toString() != u"user") {
                continue;
            }
            // The content is either a plain string or an array of parts. Qt's toString() gives an
            // empty string for an array and toArray() an empty array for a string, so just one of
            // the two steps adds text. The assignment also drops what an earlier user message
            // left, so the last one wins.
            text = message.value(u"content").toString();
            for (const QJsonValue& part : message.value(u"content").toArray()) {
                text += part.toObject().value(u"text").toString();
            }
        }
        return text;
    }
    /// Whether a toast with `text` shows now and is gone `duration` later, not before.
    void expectToastFor(const QString& text, std::chrono::milliseconds duration) {
        // Stops this helper if the toast is not there, as the time checks below would then mean
        // nothing.
        ASSERT_TRUE(toastTexts().contains(text)) << qPrintable(toastTexts().join(u'|'));
        // For a toast of 4 s the clock goes to 3999 ms, where the text must still show, and then
        // one more millisecond to 4000, where it must be gone. The helper has to be called before
        // the test moves the clock in any other way, or the first step would already overshoot.
        clock.advance(duration - 1ms);
        EXPECT_TRUE(toastTexts().contains(text)) << "shown for less than its time";
        clock.advance(1ms);
        settleEvents();
        EXPECT_FALSE(toastTexts().contains(text)) << "shown for longer than its time";
    }

    // Null until makeBar() has run.
    AIInput* bar = nullptr;
};

// Send: one row per mode and prompt.

enum class Mode {
    ask,
    write,
    imagine,
    mix,
    battle,
    // Battle mode is on but no favourites are set, so there are no models to compare.
    battleWithoutFavourites,
    sideBySide,
    // The second model is a default-made one without an id, as if it had never been chosen.
    sideBySideMissingModel,
    both
};

// One row of the send table: the mode and input to set up, followed by what must have happened
// after one call of handleSendMessage().
struct SendCase {
    const char* name;
    Mode mode;
    QString text;
    int attachmentCount;
    // Completion requests that reach the gateway. The comparison modes send the prompt once per
    // model, so a good battle or side-by-side send counts 2, and a refused one 0.
    qsizetype requests;
    // An empty text means that no toast at all may show, and warningTime is then not read.
    QString warning;
    std::chrono::milliseconds warningTime;
    // Whether the field is empty afterwards. It is true for "ask_empty" as well, where nothing was
    // sent but the field was empty from the start.
    bool cleared;
};

// GoogleTest finds this function through the type's namespace and prints the row's name in a
// failure; without it the report would show the raw bytes of the struct.
void PrintTo(const SendCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputSend : public AIInputTest, public ::testing::WithParamInterface<SendCase> {};

const QString kEmptyWarning = QStringLiteral("Please enter a message or attach files before sending");
const QString kBattleAttachments = QStringLiteral(
    "Battle mode doesn't support attachments yet. Please disable Battle mode or remove attachments.");
const QString kSideBySideAttachments = QStringLiteral(
    "Side by Side mode doesn't support attachments yet. Please disable Side by Side mode or remove "
    "attachments.");
const QString kNoFavourites =
    QStringLiteral("Battle mode needs at least two favourite models. Your message was not sent.");
const QString kNoComparisonModels =
    QStringLiteral("Choose two models for Side by Side mode. Your message was not sent.");

// The steps keep one order for each row: mode, attachments, bar, focus, send. The bar is thus
// built over an engine that is already in its mode, and the send is awaited to its end before
// anything is counted.
TEST_P(AIInputSend, FollowsTheRulesOfTheMode) {
    const SendCase& row = GetParam();
    // Looks the id up in the loaded catalogue and returns a copy. An id that is not there gives an
    // empty model, which would make the row behave like the one with a missing model.
    const auto model = [&](const QString& id) {
        for (const OpenRouterModelModel& candidate : cubit->state().models) {
            if (candidate.id == id) {
                return candidate;
            }
        }
        return OpenRouterModelModel{};
    };
    switch (row.mode) {
        case Mode::ask:
            break;
        case Mode::write:
            cubit->switchToChatMode(ChatMode::write);
            break;
        case Mode::imagine:
            cubit->switchToChatMode(ChatMode::imagine);
            break;
        case Mode::mix:
            cubit->switchToChatMode(ChatMode::mix);
            break;
        case Mode::battle:
            // The favourites come first, because battle mode takes its models from them and
            // refuses to send with fewer than two.
            favouriteTwoModels();
            cubit->toggleBattleMode();
            break;
        case Mode::battleWithoutFavourites:
            cubit->toggleBattleMode();
            break;
        case Mode::sideBySide:
            cubit->enableSideBySideMode(model(input_bar_test::kTextModelId),
                                        model(input_bar_test::kOtherTextModelId));
            break;
        case Mode::sideBySideMissingModel:
            cubit->enableSideBySideMode(model(input_bar_test::kTextModelId), OpenRouterModelModel{});
            break;
        case Mode::both:
            // Everything both modes need is in place, so the one attachment is the sole reason for
            // the refusal, and the row expects the battle wording for it.
            favouriteTwoModels();
            cubit->enableSideBySideMode(model(input_bar_test::kTextModelId),
                                        model(input_bar_test::kOtherTextModelId));
            cubit->toggleBattleMode();
            break;
    }
    for (int i = 0; i < row.attachmentCount; ++i) {
        // The index keeps the names apart: notes0.txt, notes1.txt.
        attachTextFile(QStringLiteral("notes%1.txt").arg(i));
    }
    makeBar(row.text);
    // The focus is set by hand, so that the check after the send can tell whether sending took it
    // away.
    bar->editor()->setFocus();
    awaitTask(bar->handleSendMessage());
    settleEvents();

    EXPECT_EQ(completions(), row.requests);
    EXPECT_EQ(harness.root->focusWidget(), bar->editor()) << "the keyboard stays in the field after a send";
    EXPECT_EQ(bar->text().isEmpty(), row.cleared);
    // Attachments share the fate of the text. "ask_text_with_attachments" is cleared and must have
    // none left; "battle_with_attachment" is refused and must still have its one.
    EXPECT_EQ(attachments->state().hasAttachments(), row.attachmentCount > 0 && !row.cleared);
    if (row.warning.isEmpty()) {
        EXPECT_TRUE(toastTexts().isEmpty()) << qPrintable(toastTexts().join(u'|'));
    } else {
        expectToastFor(row.warning, row.warningTime);
    }
    // Rows without a request have no message to read, and the prompt is compared just for plain
    // text sends. In the comparison modes the last of the two requests is the one looked at.
    if (row.requests > 0 && row.attachmentCount == 0 && row.mode != Mode::imagine) {
        EXPECT_TRUE(lastUserText().contains(row.text.trimmed())) << qPrintable(lastUserText());
    }
}

// After the name and mode the columns are prompt, attachments, requests, warning, its time and
// whether the input is cleared. Blanks alone count as nothing to send and stay in the field, while
// the same blanks with an attachment go out as one request. The warning for an empty send shows
// for 3 s, the ones that name a mode for 4 s.
INSTANTIATE_TEST_SUITE_P(
    AIInputTest, AIInputSend,
    ::testing::Values(
        SendCase{"ask_empty", Mode::ask, QString(), 0, 0, kEmptyWarning, 3s, true},
        SendCase{"ask_blanks", Mode::ask, QStringLiteral("   "), 0, 0, kEmptyWarning, 3s, false},
        SendCase{"ask_text", Mode::ask, QStringLiteral("Hello there"), 0, 1, QString(), 0ms, true},
        SendCase{"ask_blanks_with_attachment", Mode::ask, QStringLiteral("  "), 1, 1, QString(), 0ms, true},
        SendCase{"ask_text_with_attachments", Mode::ask, QStringLiteral("Sum these up"), 2, 1, QString(), 0ms,
                 true},
        SendCase{"write_text", Mode::write, QStringLiteral("Draft a note"), 0, 1, QString(), 0ms, true},
        SendCase{"imagine_text", Mode::imagine, QStringLiteral("A red kite"), 0, 1, QString(), 0ms, true},
        SendCase{"mix_text", Mode::mix, QStringLiteral("Mixed prompt"), 0, 1, QString(), 0ms, true},
        SendCase{"battle_text", Mode::battle, QStringLiteral("Who wins?"), 0, 2, QString(), 0ms, true},
        SendCase{"battle_with_attachment", Mode::battle, QStringLiteral("Who wins?"), 1, 0,
                 kBattleAttachments, 4s, false},
        SendCase{"battle_without_favourites", Mode::battleWithoutFavourites, QStringLiteral("Who wins?"), 0,
                 0, kNoFavourites, 4s, false},
        SendCase{"side_by_side_text", Mode::sideBySide, QStringLiteral("Compare"), 0, 2, QString(), 0ms,
                 true},
        SendCase{"side_by_side_with_attachment", Mode::sideBySide, QStringLiteral("Compare"), 1, 0,
                 kSideBySideAttachments, 4s, false},
        SendCase{"side_by_side_missing_model", Mode::sideBySideMissingModel, QStringLiteral("Compare"), 0, 0,
                 kNoComparisonModels, 4s, false},
        SendCase{"battle_and_side_by_side", Mode::both, QStringLiteral("Both on"), 1, 0, kBattleAttachments,
                 4s, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The model chip names the model the next send goes to: the default on a first start, the pick of an
// earlier run after a restart, and the mode's model once the mode changes.
struct ModelChipCase {
    const char* name;
    /// The text model picked before the restart; none for a first start.
    std::optional<QString> pickedBefore;
    // Applied once the bar exists, so the chip must follow a change while it is shown. No value
    // leaves the mode of the start.
    std::optional<ChatMode> modeAfterStart;
    QString chip;
    // The model id the request must carry, where chip is the name the user reads; the two have to
    // mean the same model.
    QString sentTo;
};

void PrintTo(const ModelChipCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputModelChip : public AIInputTest, public ::testing::WithParamInterface<ModelChipCase> {};

// Reads the chip before the send and the request after it, so a caption that lags behind the
// engine's choice fails even if the right model is used.
TEST_P(AIInputModelChip, NamesTheModelTheNextSendUsesAcrossARestart) {
    const ModelChipCase& row = GetParam();
    if (row.pickedBefore) {
        for (const OpenRouterModelModel& model : cubit->state().models) {
            // Comparing a string with an optional is true only if the optional holds an equal
            // string.
            if (model.id == row.pickedBefore) {
                cubit->selectModel(model);
            }
        }
        // If the id were missing from the catalogue, the loop would have picked nothing and the
        // rest would test the default model; this stops the test first.
        ASSERT_EQ(cubit->state().selectedModel->id, row.pickedBefore);
        // The restart: a new engine over the same box loads the catalogue and restores the pick.
        cubit = std::make_shared<HomeCubit>(engineServices());
        awaitTask(cubit->getProvidersAndModels());
    }
    // Built after the restart, because the bar works with the cubit it is handed here and would
    // otherwise go on with the old engine.
    makeBar(QStringLiteral("Which model answers?"));
    if (row.modeAfterStart) {
        cubit->switchToChatMode(*row.modeAfterStart);
        settleEvents();
    }

    EXPECT_EQ(bar->findChild<ZunoButton*>(QStringLiteral("modelButton"))->options().text, row.chip);
    awaitTask(bar->handleSendMessage());
    ASSERT_EQ(completions(), 1);
    EXPECT_EQ(gateway.completionBodies().last().value(u"model").toString(), row.sentTo);
}

// The restored text model still applies in write mode. Imagine mode uses its own image model, so
// there the chip and the request both leave the restored pick.
INSTANTIATE_TEST_SUITE_P(
    AIInputTest, AIInputModelChip,
    ::testing::Values(ModelChipCase{"first_start", std::nullopt, std::nullopt, QStringLiteral("GPT-5 Mini"),
                                    input_bar_test::kTextModelId},
                      ModelChipCase{"restored_pick", input_bar_test::kOtherTextModelId, std::nullopt,
                                    QStringLiteral("Claude Sonnet 4"), input_bar_test::kOtherTextModelId},
                      ModelChipCase{"restored_pick_then_write", input_bar_test::kOtherTextModelId,
                                    ChatMode::write, QStringLiteral("Claude Sonnet 4"),
                                    input_bar_test::kOtherTextModelId},
                      ModelChipCase{"restored_pick_then_imagine", input_bar_test::kOtherTextModelId,
                                    ChatMode::imagine, QStringLiteral("Image Model"),
                                    input_bar_test::kImageModelId}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIInputTest, ASecondSendWhileTheFirstRunsIsRefused) {
    makeBar(QStringLiteral("Only once"));
    // A QCoro task begins to run when it is called, not when it is awaited, so this send is
    // already under way when the second call comes.
    QCoro::Task<> first = bar->handleSendMessage();
    awaitTask(bar->handleSendMessage());
    // Both sends are finished before the count, so a second request that came late would still be
    // seen. The task is moved because it cannot be copied.
    awaitTask(std::move(first));
    EXPECT_EQ(completions(), 1);
}

TEST_F(AIInputTest, WriteModeSendsThePersonaTextAlsoWithAttachments) {
    // The test never selects the persona itself; it relies on the added one being the selected
    // persona afterwards, which the next check reads.
    awaitTask(personas->addPersona(QStringLiteral("Editor"), QStringLiteral("A careful editor."), {}));
    contexts->addContext(ContextModel::create(QStringLiteral("Style notes"), QStringLiteral("Style"),
                                              QStringLiteral("Short sentences."), ContextType::text, clock));
    // The text is the persona's description, a blank line, the heading and one line per active
    // context. A context line takes the second argument of create(), the type and the content,
    // giving "- Style (text): Short sentences."; the first argument, "Style notes", does not
    // appear.
    EXPECT_EQ(
        AIInput::personaContextText(personas->state().selectedPersona, contexts->state().activeContexts),
        QStringLiteral("A careful editor.\n\nActive Contexts:\n- Style (text): Short sentences.\n"));
    // Nothing to say gives no value, which is different from an empty text.
    EXPECT_EQ(AIInput::personaContextText(std::nullopt, {}), std::nullopt);

    cubit->switchToChatMode(ChatMode::write);
    attachTextFile(QStringLiteral("draft.txt"));
    makeBar(QStringLiteral("Tighten this"));
    awaitTask(bar->handleSendMessage());
    ASSERT_EQ(completions(), 1);
    // The whole request is searched as text, so the check holds wherever in the messages the
    // persona stands. The phrase has no character that JSON would escape.
    const QString body = QString::fromUtf8(QJsonDocument(gateway.completionBodies().last()).toJson());
    EXPECT_TRUE(body.contains(u"A careful editor.")) << "the persona goes with the attachment";
}

// Keys.

struct KeyCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    int key;
    QEvent::Type type;
    bool autoRepeat;
    // What handleKeyEvent() must return. It is kept apart from action, because a repeated chord is
    // reported as handled although it does nothing.
    bool handled;
    enum class Action { none, send, paste } action;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputKeys : public AIInputTest, public ::testing::WithParamInterface<KeyCase> {};

// The event goes straight to the handler and not through Qt's delivery, so the editor's own key
// handling plays no part: for "v_alone" the field keeps "Hi" and gains no letter.
TEST_P(AIInputKeys, TakeOnlyTheChordsOnKeyDown) {
    const KeyCase& row = GetParam();
    // The leading blank makes the pasted result "Hi pasted", which also shows that the text went
    // in after the existing one.
    QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"));
    makeBar(QStringLiteral("Hi"));
    const QKeyEvent event(row.type, row.key, row.modifiers, QString(), row.autoRepeat);
    EXPECT_EQ(bar->handleKeyEvent(event), row.handled);
    if (row.action == KeyCase::Action::send) {
        // handleKeyEvent() returns before the send is done, so the test waits for both signs of
        // its end, the request at the gateway and the emptied field.
        EXPECT_TRUE(QTest::qWaitFor([&] { return completions() == 1 && bar->text().isEmpty(); }, 10000));
    }
    // A longer settling than usual, so that in rows expecting no action a late send or paste would
    // have time to show up.
    settleEvents(200);
    EXPECT_EQ(completions(), row.action == KeyCase::Action::send ? 1 : 0);
    EXPECT_EQ(bar->text(), row.action == KeyCase::Action::paste  ? QStringLiteral("Hi pasted")
                           : row.action == KeyCase::Action::send ? QString()
                                                                 : QStringLiteral("Hi"));
}

using KA = KeyCase::Action;
// Press, release and repeat of the same chord are separate rows, because only the first press may
// act: holding Ctrl+Return must not send a second time. Control and Meta are both accepted, an
// extra Shift does no harm, and Enter on the keypad is left unhandled.
INSTANTIATE_TEST_SUITE_P(
    AIInputTest, AIInputKeys,
    ::testing::Values(
        KeyCase{"ctrl_return_down", Qt::ControlModifier, Qt::Key_Return, QEvent::KeyPress, false, true,
                KA::send},
        KeyCase{"meta_return_down", Qt::MetaModifier, Qt::Key_Return, QEvent::KeyPress, false, true,
                KA::send},
        KeyCase{"shift_ctrl_return_down", Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Return,
                QEvent::KeyPress, false, true, KA::send},
        KeyCase{"ctrl_return_up", Qt::ControlModifier, Qt::Key_Return, QEvent::KeyRelease, false, false,
                KA::none},
        KeyCase{"ctrl_return_repeat", Qt::ControlModifier, Qt::Key_Return, QEvent::KeyPress, true, true,
                KA::none},
        KeyCase{"ctrl_keypad_enter", Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter,
                QEvent::KeyPress, false, false, KA::none},
        KeyCase{"return_alone", Qt::NoModifier, Qt::Key_Return, QEvent::KeyPress, false, false, KA::none},
        KeyCase{"ctrl_v_down", Qt::ControlModifier, Qt::Key_V, QEvent::KeyPress, false, true, KA::paste},
        KeyCase{"meta_v_down", Qt::MetaModifier, Qt::Key_V, QEvent::KeyPress, false, true, KA::paste},
        KeyCase{"shift_insert_down", Qt::ShiftModifier, Qt::Key_Insert, QEvent::KeyPress, false, true,
                KA::paste},
        KeyCase{"ctrl_v_up", Qt::ControlModifier, Qt::Key_V, QEvent::KeyRelease, false, false, KA::none},
        KeyCase{"ctrl_v_repeat", Qt::ControlModifier, Qt::Key_V, QEvent::KeyPress, true, true, KA::none},
        KeyCase{"v_alone", Qt::NoModifier, Qt::Key_V, QEvent::KeyPress, false, false, KA::none}),
    [](const auto& info) { return std::string(info.param.name); });

// The key path is quieter than the direct call: handleSendMessage() with blanks shows the
// empty-message warning, as "ask_blanks" expects, while the chord is taken and shows no toast.
TEST_F(AIInputTest, CtrlReturnWithNothingToSendDoesNothingAndKeepsTheFocus) {
    makeBar(QStringLiteral("   "));
    bar->editor()->setFocus();
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(bar->handleKeyEvent(event));
    settleEvents();
    EXPECT_EQ(harness.root->focusWidget(), bar->editor());
    EXPECT_TRUE(toastTexts().isEmpty());
}

// Paste.

TEST_F(AIInputTest, PasteAttachesAnImageOrInsertsTextAtTheSelection) {
    makeBar(QStringLiteral("Hello world"));
    QTextCursor cursor = bar->editor()->textCursor();
    // Positions 6 to 11 select "world" in "Hello world". The paste replaces the selection, and the
    // cursor ends behind the five new letters, at 6 + 5 = 11.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    bar->editor()->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("there"));
    awaitTask(bar->handleClipboardPaste());
    EXPECT_EQ(bar->text(), QStringLiteral("Hello there"));
    EXPECT_EQ(bar->editor()->textCursor().position(), 11);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Text pasted successfully")));

    QGuiApplication::clipboard()->setText(QStringLiteral("   "));
    awaitTask(bar->handleClipboardPaste());
    EXPECT_EQ(bar->text(), QStringLiteral("Hello there")) << "blanks paste nothing";

    // setImage() replaces the clipboard's content, so the earlier text is gone and the picture is
    // what the paste finds.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    awaitTask(bar->handleClipboardPaste());
    EXPECT_EQ(attachments->state().attachmentCount(), 1);
    EXPECT_EQ(bar->text(), QStringLiteral("Hello there")) << "an attached image inserts no text";

    QFile file(m_dir.filePath(QStringLiteral("copied.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copied");
    file.close();
    // The clipboard gets both the file's address and its path as text. The file has to win: it is
    // attached, and the path must not be inserted. The clipboard takes ownership of the object, so
    // the test does not delete it.
    auto* paths = new QMimeData;
    paths->setUrls({QUrl::fromLocalFile(file.fileName())});
    paths->setText(file.fileName());
    QGuiApplication::clipboard()->setMimeData(paths);
    awaitTask(bar->handleClipboardPaste());
    // The picture from before and this file make two.
    EXPECT_EQ(attachments->state().attachmentCount(), 2);
    EXPECT_EQ(bar->text(), QStringLiteral("Hello there"));
}

// Clearing.

struct ClearCase {
    const char* name;
    QString text;
    int attachmentCount;
    // An empty title marks the row where no dialog may appear.
    QString title;
    QString message;
    QString confirm;
    // Whether the field is empty after confirming, which is also true if it was empty before.
    bool textCleared;
    bool attachmentsCleared;
};

void PrintTo(const ClearCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputClear : public AIInputTest, public ::testing::WithParamInterface<ClearCase> {};

// Each row with something to clear is run twice on the same bar, first confirmed and then
// cancelled. The second run starts from what the first one left, so its expected values are taken
// from the bar and not from the row.
TEST_P(AIInputClear, AsksAccordingToWhatThereIs) {
    const ClearCase& row = GetParam();
    for (int i = 0; i < row.attachmentCount; ++i) {
        attachTextFile(QStringLiteral("clear%1.txt").arg(i));
    }
    makeBar(row.text);
    // The dialog is awaited inside handleClearInput(), so its answer has to be ready before the
    // call.
    Dialogs::setNextAnswer(QStringLiteral("confirm"));
    awaitTask(bar->handleClearInput());
    if (row.title.isEmpty()) {
        EXPECT_TRUE(Dialogs::history().isEmpty());
        Dialogs::clearHistory();
        return;
    }
    ASSERT_EQ(Dialogs::history().size(), 1);
    const Dialogs::Record& shown = Dialogs::history().first();
    EXPECT_EQ(shown.title, row.title);
    EXPECT_EQ(shown.texts, QStringList{row.message});
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("cancel"), QStringLiteral("confirm")}));
    EXPECT_EQ(bar->text().isEmpty(), row.textCleared);
    EXPECT_EQ(!attachments->state().hasAttachments(), row.attachmentsCleared);

    // "Cancel" changes nothing.
    const QString textBefore = bar->text();
    const qsizetype countBefore = attachments->state().attachmentCount();
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    awaitTask(bar->handleClearInput());
    EXPECT_EQ(bar->text(), textBefore);
    EXPECT_EQ(attachments->state().attachmentCount(), countBefore);
}

// Blanks do not count as text when the dialog is chosen: "three_attachments" has two blanks in the
// field, is asked about attachments only, and keeps the blanks after confirming. The wording
// follows the count, "1 attached file" against "3 attached files".
INSTANTIATE_TEST_SUITE_P(
    AIInputTest, AIInputClear,
    ::testing::Values(
        ClearCase{"text_and_attachments", QStringLiteral("Draft"), 1, QStringLiteral("Clear Input"),
                  QStringLiteral("This will clear both your text and attachments. Are you sure?"),
                  QStringLiteral("Clear All"), true, true},
        ClearCase{"one_attachment", QString(), 1, QStringLiteral("Clear Attachments"),
                  QStringLiteral("This will remove all 1 attached file. Are you sure?"),
                  QStringLiteral("Clear"), true, true},
        ClearCase{"three_attachments", QStringLiteral("  "), 3, QStringLiteral("Clear Attachments"),
                  QStringLiteral("This will remove all 3 attached files. Are you sure?"),
                  QStringLiteral("Clear"), false, true},
        ClearCase{"text_only", QStringLiteral("Draft"), 0, QStringLiteral("Clear Text"),
                  QStringLiteral("This will clear your message. Are you sure?"), QStringLiteral("Clear"),
                  true, true},
        ClearCase{"nothing", QString(), 0, QString(), QString(), QString(), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Hand-overs from the engine.

struct HandOverCase {
    const char* name;
    QString typed;
    // Whether the engine asks the bar to commit the typed text before the dictated words arrive.
    bool commit;
    QString dictated;
    QString field;
};

void PrintTo(const HandOverCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputHandOver : public AIInputTest, public ::testing::WithParamInterface<HandOverCase> {};

// A commit makes the typed text the fixed part, and dictated words are put behind it. Without a
// commit the words replace what was typed. Both hand-overs are one-shot values in the cubit's
// state, which the bar must reset after taking them.
TEST_P(AIInputHandOver, PutsDictatedTextAfterTheCommittedText) {
    const HandOverCase& row = GetParam();
    makeBar(row.typed);
    if (row.commit) {
        cubit->triggerInputCommit();
        settleEvents();
        EXPECT_FALSE(cubit->state().shouldCommitInput) << "handed back at once";
    }
    cubit->updateVoiceInputText(row.dictated);
    settleEvents();
    EXPECT_EQ(bar->text(), row.field);
    EXPECT_FALSE(cubit->state().voiceInputText) << "handed back at once";
    // The cursor ends behind the last character, so that typing goes on after the dictated words.
    EXPECT_EQ(bar->editor()->textCursor().position(), row.field.size());
}

// No blank is added between the two parts: "Hello world" gets its blank from the typed "Hello ".
// An empty dictation after a commit leaves the committed text as it was.
INSTANTIATE_TEST_SUITE_P(AIInputTest, AIInputHandOver,
                         ::testing::Values(HandOverCase{"commit_then_words", QStringLiteral("Hello "), true,
                                                        QStringLiteral("world"),
                                                        QStringLiteral("Hello world")},
                                           HandOverCase{"empty_after_commit", QStringLiteral("Hello"), true,
                                                        QString(), QStringLiteral("Hello")},
                                           HandOverCase{"no_commit", QStringLiteral("Typed"), false,
                                                        QStringLiteral("Spoken"), QStringLiteral("Spoken")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIInputTest, PrefilledTextReplacesTheFieldAndDebouncedObservationWaits200ms) {
    makeBar(QStringLiteral("Start"));
    // The initial text counts as observed at once; only later changes go through the delay.
    EXPECT_EQ(bar->lastObservedText(), QStringLiteral("Start"));
    cubit->updatePrefilledInputText(QStringLiteral("From a shortcut"));
    settleEvents();
    EXPECT_EQ(bar->text(), QStringLiteral("From a shortcut"));
    EXPECT_FALSE(cubit->state().prefilledInputText);
    EXPECT_EQ(bar->lastObservedText(), QStringLiteral("Start"));
    // The delay runs on the test clock, so the real time spent in settleEvents() does not count.
    // At 199 ms the old text still stands, and at 200 ms the new one has been taken over.
    clock.advance(199ms);
    EXPECT_EQ(bar->lastObservedText(), QStringLiteral("Start"));
    clock.advance(1ms);
    EXPECT_EQ(bar->lastObservedText(), QStringLiteral("From a shortcut"));
}

// Failures.

TEST_F(AIInputTest, AFailedSendWithAttachmentsKeepsTheInput) {
    attachTextFile(QStringLiteral("vanishing.txt"));
    makeBar(QStringLiteral("Read this"));
    // The file goes before the send prepares it, so the preparation fails.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("vanishing.txt"))));
    // The answer is prepared in advance because the failure opens a dialog during the awaited
    // send.
    Dialogs::setNextAnswer(QString());
    awaitTask(bar->handleSendMessage());
    settleEvents();
    ASSERT_FALSE(cubit->state().unifiedMessages.isEmpty());
    // The failure is kept in the conversation as a message with an error, while the prompt and the
    // attachment stay in the bar, so the user can try again.
    EXPECT_TRUE(cubit->state().unifiedMessages.last().hasError);
    EXPECT_EQ(Dialogs::history().size(), 1) << "the attachment handler showed the failure";
    EXPECT_EQ(bar->text(), QStringLiteral("Read this")) << "the prompt stays";
    EXPECT_EQ(attachments->state().attachmentCount(), 1) << "the attachment stays";
    Dialogs::clearHistory();
}

// A toast belongs to the change into the error status, not to each state that carries it. The test
// therefore goes through error, another state still in error, a good load and a second error, and
// expects one toast for each of the two changes.
TEST_F(AIInputTest, TheEnginesErrorStatusShowsOneToastPerTurnIntoError) {
    makeBar();
    gateway.setModelsReply(LocalGateway::errorReply(503, QStringLiteral("catalogue down")));
    awaitTask(cubit->getProvidersAndModels());
    settleEvents();
    ASSERT_EQ(cubit->state().status, ZunoStatus::error);
    ASSERT_EQ(toasts->toasts().size(), 1);
    EXPECT_EQ(toasts->toasts().first()->options().type, MessageType::error);
    toasts->dismissAll();
    // Any change will do here: it makes the cubit publish a new state whose status is still error.
    cubit->toggleWebSearch();
    settleEvents();
    EXPECT_TRUE(toasts->toasts().isEmpty()) << "a later state in the same error shows nothing again";

    // The good load takes the status out of error. Without it the next failure would be no change,
    // and no second toast could be expected.
    gateway.setModelsReply(ScriptedReply::json(QJsonObject{
        {QStringLiteral("data"), QJsonArray{LocalGateway::model(input_bar_test::kTextModelId)}}}));
    awaitTask(cubit->getProvidersAndModels());
    gateway.setModelsReply(LocalGateway::errorReply(503, QStringLiteral("down again")));
    awaitTask(cubit->getProvidersAndModels());
    settleEvents();
    EXPECT_EQ(toasts->toasts().size(), 1) << "a new turn into error shows again";
}

TEST_F(AIInputTest, AnEmptyCatalogueToastsWhatFailedOnceHoweverOftenTheBarIsBuilt) {
    // The catalogue loads when the app starts, before any page has a bar; nothing fails on the network.
    gateway.setModels({});
    // The load fails before a bar exists, so the first bar has to find the error in the state it
    // starts with and cannot rely on seeing the change.
    awaitTask(cubit->getProvidersAndModels());
    ASSERT_EQ(cubit->state().status, ZunoStatus::error);
    // The first round must show the toast and the next two must not, so whatever remembers that it
    // was shown has to outlive a single bar.
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        // In the first round the pointer is null and the delete does nothing; later it removes the
        // old bar as leaving the page would.
        delete bar;
        makeBar();
        cubit->toggleWebSearch();
        settleEvents();
        if (entry == 0) {
            ASSERT_EQ(toasts->toasts().size(), 1) << "the first bar shows the failure";
            EXPECT_EQ(toasts->toasts().first()->options().type, MessageType::error);
            EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Failed to load AI models")});
            toasts->dismissAll();
        } else {
            EXPECT_TRUE(toasts->toasts().isEmpty()) << qPrintable(toastTexts().join(u'|'));
        }
    }
}

TEST_F(AIInputTest, AttachmentFailuresShowTheirToast) {
    makeBar();
    QFile empty(m_dir.filePath(QStringLiteral("empty.txt")));
    // Opening the file for writing and closing it again creates it with no bytes, which is the
    // failure wanted here.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    awaitTask(attachments->processSelectedFiles({QFileInfo(empty.fileName())}));
    settleEvents();
    ASSERT_TRUE(attachments->state().errorMessage);
    // Compares with the message in the state, so the test holds whatever the wording is, as long
    // as the bar shows that same text.
    EXPECT_TRUE(toastTexts().contains(*attachments->state().errorMessage))
        << qPrintable(toastTexts().join(u'|'));
}

// Height and sections.

TEST_F(AIInputTest, HeightGrowsBy120PerSectionCollapsedAndExpanded) {
    makeBar();
    // The checks read targetHeight(), which changes at once, and not height(), which the animation
    // brings there later. Each kind of content adds one section of 120, however many items it has:
    // two files give 120 + 120 = 240, two snippets 360 and the system message 480.
    EXPECT_EQ(bar->targetHeight(), 120);
    attachTextFile(QStringLiteral("a.txt"));
    attachTextFile(QStringLiteral("b.txt"));
    EXPECT_EQ(bar->targetHeight(), 240);
    cubit->addSavedContextIds({saveSnippet(QStringLiteral("First")), saveSnippet(QStringLiteral("Second"))});
    EXPECT_EQ(bar->targetHeight(), 360);
    cubit->setSystemMessage(QStringLiteral("Be brief"));
    EXPECT_EQ(bar->targetHeight(), 480);
    bar->toggleExpanded();
    // Expanded, the bar takes the window's height less 180, so 720 in a window 900 high, and the
    // three sections add nothing to that.
    EXPECT_EQ(bar->targetHeight(), harness.root->height() - 180) << "the sections share the expanded height";
    bar->toggleExpanded();
    cubit->setSystemMessage(QStringLiteral("   "));
    EXPECT_EQ(bar->targetHeight(), 360) << "a blank system message takes no room";
}

TEST_F(AIInputTest, SnippetChipsCutAtFiftyCharactersAndSkipDeletedSnippets) {
    const QString fifty = QString(50, u'a');
    // The limit counts what the reader sees as one character. 50 letters stay whole and a 51st is
    // replaced by the ellipsis. The emoji with its skin tone takes four UTF-16 units but counts as
    // one, so 49 letters and the emoji fill the limit and just the "y" is cut; counting units
    // would split the emoji.
    EXPECT_EQ(SavedSnippetChips::chipText(fifty), fifty);
    EXPECT_EQ(SavedSnippetChips::chipText(fifty + u'b'), fifty + QStringLiteral("…"));
    const QString emoji = QString(49, u'x') + QStringLiteral("👍🏽") + QStringLiteral("y");
    EXPECT_EQ(SavedSnippetChips::chipText(emoji), QString(49, u'x') + QStringLiteral("👍🏽…"));

    makeBar();
    const QString kept = saveSnippet(QStringLiteral("Kept snippet"));
    // The first id belongs to no stored snippet. It gets no chip, yet it stays in the chat's
    // selection, which is why removing the visible chip leaves "gone" behind.
    cubit->addSavedContextIds({QStringLiteral("gone"), kept});
    settleEvents();
    auto* chips = bar->findChild<SavedSnippetChips*>();
    EXPECT_EQ(chips->chipTexts(), QStringList{QStringLiteral("Kept snippet")});
    EXPECT_EQ(bar->targetHeight(), 240) << "the section keeps its room";
    pressWidget(chips->findChild<QWidget*>(QStringLiteral("savedSnippetChipRemove")));
    EXPECT_EQ(cubit->state().selectedSavedContextIds, QStringList{QStringLiteral("gone")});
}

TEST_F(AIInputTest, AChipShowsEveryLineOfItsSnippetOnOneLineInsideItsEdge) {
    makeBar();
    cubit->addSavedContextIds({saveSnippet(QStringLiteral("Dear team,\nthe launch moves to Friday."))});
    settleEvents();
    auto* chip = bar->findChild<QWidget*>(QStringLiteral("savedSnippetChip"));
    ASSERT_NE(chip, nullptr);
    const auto* label = chip->findChild<QLabel*>(QStringLiteral("savedSnippetChipText"));
    ASSERT_NE(label, nullptr);
    // The line break in the snippet is shown as a blank, so the second line is not lost on a chip
    // that is one line high.
    EXPECT_EQ(label->text(), QStringLiteral("Dear team, the launch moves to Friday."));
    // Two pixels are taken off the chip's height, to leave room for its edge above and below the
    // text.
    EXPECT_LE(label->sizeHint().height(), chip->height() - 2) << "the text runs into the chip's edge";
    harness.snap(QStringLiteral("ai_input_snippet_chip"));
}

TEST_F(AIInputTest, TheSendButtonRestsWhileTheAnswerLoads) {
    makeBar(QStringLiteral("Slow one"));
    EXPECT_TRUE(bar->sendButton()->isRotateLoopPlaying());
    EXPECT_FALSE(bar->sendButton()->isShowersPlaying());
    // The gate holds the reply back until the test opens it, which keeps the answer loading for as
    // long as needed. The handler stored in the gateway can outlive this function, so it shares
    // ownership of the gate.
    auto gate = std::make_shared<GatewayGate>();
    gateway.setCompletionHandler([gate](const QJsonObject&) {
        gate->pass();
        return ScriptedReply::json(LocalGateway::completion(QStringLiteral("Late")));
    });
    QCoro::Task<> send = bar->handleSendMessage();
    // Waits until the request has reached the gateway; from then on the answer is surely pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions() == 1; }, 10000));
    settleEvents();
    EXPECT_TRUE(bar->sendButton()->isBusy());
    EXPECT_TRUE(bar->sendButton()->isShowersPlaying());
    // New text is put in so that an empty field cannot be the reason for the refusal. The button
    // and the direct call are then both tried, since either could start a send.
    bar->setText(QStringLiteral("Another"));
    pressWidget(bar->sendButton());
    awaitTask(bar->handleSendMessage());
    EXPECT_EQ(completions(), 1) << "nothing is sent while the answer loads";
    // The gate must open before the first send is awaited, as that send cannot finish without its
    // reply.
    gate->open();
    awaitTask(std::move(send));
    settleEvents();
    EXPECT_FALSE(bar->sendButton()->isShowersPlaying());
}

// Drops.

TEST_F(AIInputTest, ADropHandsEveryFileOnInOneCallAndAnEmptyDropOnlyHidesTheOverlay) {
    makeBar();
    QStringList paths;
    // Each file gets its own name as content, so none is empty, which would be refused.
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
        file.close();
        paths.append(file.fileName());
    }
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});
    // The events go to the editor's viewport, the widget that would lie under the mouse. A plain
    // text edit takes drops itself and would insert the paths as text, so the bar has to get them
    // first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->editor()->viewport(), &enter);
    EXPECT_TRUE(bar->isDragging()) << "the field hands file drags to the bar";
    // The overlay lies over the bar and must not make it grow.
    EXPECT_EQ(bar->height(), 120);
    harness.snap(QStringLiteral("ai_input_drop_overlay"));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->editor()->viewport(), &drop);
    EXPECT_FALSE(bar->isDragging());
    // The files are processed after the drop event has returned, so the count is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return attachments->state().attachmentCount() == 3; }, 5000));
    EXPECT_TRUE(bar->text().isEmpty()) << "no path lands in the field";

    // A second drag brings the overlay back, this time through the bar itself. The drop without
    // files must then hide it and leave the three attachments alone.
    QDragEnterEvent enterEmpty(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &enterEmpty);
    bar->handleDrop({});
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(attachments->state().attachmentCount(), 3);
}

// The tour.

class AIInputTourTest : public InputBarFixture {};

// Its fixture derives straight from InputBarFixture, since AIInputTest would already have marked
// the tour as completed. Imagine mode is set before the bar is built, so the tour has to leave out
// the controls that this mode hides.
TEST_F(AIInputTourTest, IsOfferedOnceMarkedAtItsStartAndSkipsHiddenControls) {
    ASSERT_FALSE(showcase->hasCompletedAIInputShowcase());
    cubit->switchToChatMode(ChatMode::imagine);
    harness.layout->addStretch(1);
    auto* bar = harness.add(new AIInput({cubit, attachments, personas, contexts, &clock}));
    harness.root->show();
    KitHarness::settle();
    // The offer comes after 1000 ms of clock time: at 999 ms there is no tour yet, and one
    // millisecond later there is.
    clock.advance(999ms);
    EXPECT_EQ(harness.root->findChild<AIInputTour*>(), nullptr);
    clock.advance(1ms);
    settleEvents();
    auto* tour = harness.root->findChild<AIInputTour*>();
    ASSERT_NE(tour, nullptr);
    // Marked at the start and not at the end, so a tour that is broken off, as this one is below,
    // is not offered again.
    EXPECT_TRUE(showcase->hasCompletedAIInputShowcase()) << "marked when it starts";
    EXPECT_EQ(tour->steps().size(), 5) << "no web-search and parameters steps in imagine mode";
    EXPECT_EQ(tour->currentStep(), 0);
    // The anchor's corner is mapped to the root's coordinates, so that it can be compared with the
    // cut-out; the first anchor belongs to step 0.
    const QRect button(bar->tourAnchors()[0]->mapTo(harness.root.get(), QPoint()),
                       bar->tourAnchors()[0]->size());
    EXPECT_TRUE(tour->cutOut().contains(button)) << "the cut-out frames its control";
    EXPECT_EQ(tour->findChild<QLabel*>(QStringLiteral("aiInputTourTitle"))->text(),
              QStringLiteral("Model Selector"));
    TestScreenshots::save(harness.root.get(), QStringLiteral("ai_input_tour_step"));

    // A screen reader finds the card as a dialog named by the step, and its button reads the step's texts.
    const auto read = [tour](const char* name, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(tour->findChild<QWidget*>(QLatin1String(name)))
            ->text(text);
    };
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(tour->findChild<QWidget*>(QStringLiteral("aiInputTourTooltip")))
            ->role(),
        QAccessible::Dialog);
    EXPECT_EQ(read("aiInputTourTooltip", QAccessible::Name), QStringLiteral("Model Selector"));
    // Checks just the beginning, the title with a colon, so the step's longer text can change
    // freely.
    EXPECT_TRUE(read("showcaseMainButton", QAccessible::Description).startsWith(u"Model Selector: "));

    pressWidget(tour->findChild<QWidget*>(QStringLiteral("showcaseMainButton")));
    // The step has to change in three places together: the visible title, the name of the card and
    // the description of the button.
    EXPECT_EQ(tour->currentStep(), 1);
    EXPECT_EQ(tour->findChild<QLabel*>(QStringLiteral("aiInputTourTitle"))->text(),
              QStringLiteral("Attachments"));
    EXPECT_EQ(read("aiInputTourTooltip", QAccessible::Name), QStringLiteral("Attachments"));
    EXPECT_TRUE(read("showcaseMainButton", QAccessible::Description).startsWith(u"Attachments: "));
    // Ends the tour from outside, through the scope registered under "home", and the tour's widget
    // must leave the tree with it.
    ShowcaseScope::named(QStringLiteral("home"))->dismiss();
    settleEvents();
    EXPECT_EQ(harness.root->findChild<AIInputTour*>(), nullptr);

    // A new bar does not offer it again.
    delete bar;
    harness.add(new AIInput({cubit, attachments, personas, contexts, &clock}));
    KitHarness::settle();
    // Twice the delay of the first offer, so a tour that was still to come would have appeared by
    // now.
    clock.advance(2000ms);
    settleEvents();
    EXPECT_EQ(harness.root->findChild<AIInputTour*>(), nullptr);
}

}  // namespace

namespace {

// One window for the screenshots: name is also the end of the picture's file name, and dark picks
// the theme.
struct ShotCase {
    const char* name;
    int width;
    bool dark;
};

void PrintTo(const ShotCase& row, std::ostream* out) {
    *out << row.name;
}

class AIInputScreens : public AIInputTest, public ::testing::WithParamInterface<ShotCase> {
protected:
    // GetParam() is a static function whose value GoogleTest sets before it builds the fixture, so
    // it can be used here while the base classes are still being constructed.
    AIInputScreens()
        : AIInputTest({GetParam().width, 900},
                      GetParam().dark ? ZunoTheme::darkThemeData() : ZunoTheme::lightThemeData()) {}

    // For "collapsed" and the row "800_dark" this gives "ai_input_collapsed_800_dark", so the rows
    // do not overwrite each other's pictures.
    QString shot(const char* what) const {
        return QStringLiteral("ai_input_%1_%2")
            .arg(QString::fromLatin1(what), QString::fromLatin1(GetParam().name));
    }

    /// Every shown label and control of the bar lies inside it and has room for its text.
    void expectNothingCut(const QString& where) {
        for (QWidget* widget : bar->findChildren<QWidget*>()) {
            // Controls that are hidden in the bar, or squeezed to no width, draw nothing that
            // could be cut.
            if (!widget->isVisibleTo(bar) || widget->width() == 0) {
                continue;
            }
            // The position is mapped to the bar's coordinates, because a nested widget's own
            // position is relative to its parent.
            const QRect inBar(widget->mapTo(bar, QPoint()), widget->size());
            EXPECT_TRUE(bar->rect().contains(inBar))
                << qPrintable(where + u' ' + widget->objectName() + u' ' + widget->metaObject()->className());
            // Labels that wrap, or whose text already ends in an ellipsis, may be narrower than
            // their text on purpose. For the others one pixel of tolerance covers rounding.
            if (const auto* label = qobject_cast<QLabel*>(widget);
                label && !label->wordWrap() && !label->text().endsWith(u'…')) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1)
                    << qPrintable(where + u' ' + label->text());
            }
        }
    }
};

/// The empty bar at rest shows its hint down to "-> Press Ctrl+Enter to send message," (the third line,
/// after a blank one) whole, and draws that line.
void expectSendKeyHintWhole(AIInput* bar) {
    auto* edit = bar->findChild<QPlainTextEdit*>(QStringLiteral("promptEdit"));
    ASSERT_NE(edit, nullptr);
    // The hint is drawn only while the field is empty, so with any text the rest would measure the
    // wrong thing.
    ASSERT_TRUE(edit->toPlainText().isEmpty());
    QWidget* viewport = edit->viewport();
    const QFontMetricsF metrics(viewport->font());
    // The text starts below the document's margin. With a margin of 4 and a line spacing of 17.5,
    // three lines end at 4 + 53 = 57, and the third line's band starts at 4 + 35 = 39.
    const int top = static_cast<int>(edit->document()->documentMargin());
    const int lineBottom = top + static_cast<int>(std::ceil(3 * metrics.lineSpacing()));
    EXPECT_LE(lineBottom, viewport->height()) << "the send key's line is cut";
    const QImage picture = viewport->grab().toImage();
    // The top right corner serves as the background colour, since the hint starts at the left and
    // below the margin.
    const QColor ground = picture.pixelColor(picture.width() - 1, 0);
    bool inked = false;
    // Scans the third line's band in the left half of the picture, where a left-aligned line must
    // have its first letters. The upper bound also stops at the picture's edge, so a cut line is
    // not read beyond it.
    for (int y = top + static_cast<int>(2 * metrics.lineSpacing());
         y < std::min(lineBottom, picture.height()); ++y) {
        for (int x = 0; x < picture.width() / 2 && !inked; ++x) {
            // The difference is taken without its sign, so light text on dark and dark text on
            // light both count. Lightness runs from 0 to 255, and more than 40 is needed, so
            // slight shading is not taken for text.
            inked = std::abs(picture.pixelColor(x, y).lightness() - ground.lightness()) > 40;
        }
    }
    EXPECT_TRUE(inked) << "the send key's line is not drawn";
}

TEST_P(AIInputScreens, CollapsedFullAndExpanded) {
    makeBar();
    settleEvents();
    QTest::qWait(900);  // the height animation's own time; only the picture waits for it
    TestScreenshots::save(harness.root.get(), shot("collapsed"));
    expectNothingCut(QStringLiteral("collapsed"));
    expectSendKeyHintWhole(bar);
    EXPECT_LE(bar->findChild<QWidget*>(QStringLiteral("modelButton"))->width(),
              GetParam().width < 600 ? 80 : 150)
        << "the model button is narrower in a mobile-sized window";

    // Files, snippets and a system message open all three sections, so the full bar is 120 + 3 ×
    // 120 = 480 high, the height waited for below. The second snippet is longer than a chip shows,
    // which brings a shortened text into the picture.
    attachTextFile(QStringLiteral("report.txt"));
    attachTextFile(QStringLiteral("budget.txt"));
    cubit->addSavedContextIds({saveSnippet(QStringLiteral("Always cite the source of a figure.")),
                               saveSnippet(QStringLiteral("Answer in British English, with short sentences "
                                                          "and no jargon at all, please."))});
    cubit->setSystemMessage(QStringLiteral("You are a careful analyst."));
    bar->setText(QStringLiteral("Summarise the two files."));
    settleEvents();
    // The cards move with the test clock and the bar's height with real time, so one is advanced
    // here and the other is waited for.
    clock.advance(300ms);  // the preview cards' entrance
    // The height animates in real time: wait for its end rather than for a fixed while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->height() == 480; }, 5000))
        << "the bar is " << bar->height();
    TestScreenshots::save(harness.root.get(), shot("full"));
    expectNothingCut(QStringLiteral("full"));

    bar->toggleExpanded();
    // The expansion animates in real time: wait for it to end rather than for a fixed while.
    const int expandedHeight = harness.root->height() - 180;
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->height() == expandedHeight; }, 5000))
        << "the bar is " << bar->height() << " high, not " << expandedHeight;
    TestScreenshots::save(harness.root.get(), shot("expanded"));
}

// The overlay panel is 420 wide: a mobile-sized bar with the application in front on its chip.
class AIInputInThePanel : public AIInputTest {
protected:
    AIInputInThePanel() : AIInputTest({420, 900}) {}
};

TEST_F(AIInputInThePanel, TheModelChipShowsTheModelsNameBesideTheApplicationInFront) {
    // The gateway's own form of the name, as the local services give it.
    gateway.setModels(
        {LocalGateway::model(input_bar_test::kTextModelId, QStringLiteral("OpenAI: GPT-5 Mini"))});
    // The fixture's cubit was made before the gateway's reply was changed, so a new one loads the
    // catalogue with the longer name. It has to be in place before makeBar() hands it to the bar.
    cubit = std::make_shared<HomeCubit>(engineServices());
    awaitTask(cubit->getProvidersAndModels());
    // The scripted host reports this application as the one in front. The bar picks it up as clock
    // time passes, which the advance after makeBar() provides.
    host.focusedApp = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Mousepad")}};
    makeBar();
    clock.advance(2000ms);
    ScriptedHost::settle();
    // The point of the test is the lack of room beside this chip. If it did not show the
    // application, the model chip could pass without having to give way.
    ASSERT_EQ(bar->findChild<AppContextChip*>()->look(), AppContextChip::Look::focusedApp);

    // The caption drops "OpenAI: " to fit, while the tooltip keeps the full name, so nothing is
    // lost to the user. The width is bounded on both sides: at least what the caption needs and at
    // most 80.
    auto* chip = bar->findChild<ZunoButton*>(QStringLiteral("modelButton"));
    EXPECT_EQ(chip->options().text, QStringLiteral("GPT-5 Mini")) << "the provider gives way in a narrow bar";
    EXPECT_EQ(chip->toolTip(), QStringLiteral("OpenAI: GPT-5 Mini"));
    EXPECT_GE(chip->width(), chip->sizeHint().width()) << "the caption is drawn whole, without an ellipsis";
    EXPECT_LE(chip->width(), 80);
    // Nothing of the row is pushed out of the bar.
    for (QWidget* control : bar->findChildren<QWidget*>()) {
        // Goes over the bar's visible controls, as the two chips could each have the right size
        // and still push a later button over the edge.
        if (control->isVisibleTo(bar) && control->width() > 0) {
            EXPECT_TRUE(bar->rect().contains(QRect(control->mapTo(bar, QPoint()), control->size())))
                << qPrintable(control->objectName());
        }
    }
    TestScreenshots::save(harness.root.get(), QStringLiteral("ai_input_panel_model_chip"));

    // A wide window has room for the whole name.
    harness.root->resize(800, 900);
    KitHarness::settle();
    // The same button is read again after the resize, so its caption has to follow the width of
    // the window and not be fixed when the bar is built.
    EXPECT_EQ(chip->options().text, QStringLiteral("OpenAI: GPT-5 Mini"));
    EXPECT_GE(chip->width(), chip->sizeHint().width());
}

// Both themes at one width on either side of the 600 limit that the test uses: 480 allows the
// model button 80 pixels, 800 allows it 150.
INSTANTIATE_TEST_SUITE_P(AIInputTest, AIInputScreens,
                         ::testing::Values(ShotCase{"800_dark", 800, true}, ShotCase{"800_light", 800, false},
                                           ShotCase{"480_dark", 480, true},
                                           ShotCase{"480_light", 480, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
