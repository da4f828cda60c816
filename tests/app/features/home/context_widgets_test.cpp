/*
 * Drives the context bar and the context search dialog as a user would, with clicks and typed
 * keys, in a window supplied by the persona fixture. An addition runs from a dialog field or
 * picked file through an analysis at the local gateway into the active contexts, a persona, or
 * both, and the tests check the cubits, the storage and the text the gateway received. FilePicker
 * and Dialogs keep shared histories, and a pick must be queued before the tile is clicked. Layout
 * checks run in each theme, next to a saved screenshot.
 */
#include "features/home/widgets/persona/context_bar.h"
#include "features/home/widgets/persona/context_chip.h"
#include "features/home/widgets/persona/context_search_dialog.h"

#include "core/errors/detached_task.h"
#include "core/services/file_picker.h"
#include "shared/widgets/zuno_card.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/persona_world.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Both the scripted gateway reply and the expected summaries use this text, so the two cannot
// drift apart.
constexpr char kContextSummary[] = "A summary of the material.";

// Every shown label and field of `root` has room for its text, and lies inside `frame`: a cut text or a
// control sticking out of its card is what a user would see as broken.
void expectNothingCut(QWidget* root, QWidget* frame, const QString& where) {
    // Frame and widgets are both mapped to the window's coordinates; their own positions are
    // relative to different parents and could not be compared.
    const QRect frameRect(frame->mapTo(root->window(), QPoint()), frame->size());
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Hidden parts, such as the fields of a tab that is not shown, and widgets without any
        // width have no layout worth measuring.
        if (!widget->isVisibleTo(root->window()) || widget->width() == 0) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        // Plain containers are left out: labels, text fields, buttons and chips are what has to
        // lie inside the frame.
        const bool control = label != nullptr || qobject_cast<ZunoTextField*>(widget) != nullptr ||
                             qobject_cast<ZunoButton*>(widget) != nullptr ||
                             qobject_cast<ContextChip*>(widget) != nullptr;
        if (!control) {
            continue;
        }
        const QRect placed(widget->mapTo(root->window(), QPoint()), widget->size());
        EXPECT_TRUE(frameRect.contains(placed))
            << qPrintable(where) << ": " << qPrintable(widget->objectName()) << " sticks out of its frame";
        if (label != nullptr && !label->text().isEmpty()) {
            // The height a wrapping label needs depends on the width it was given: if its text
            // breaks into three lines at that width, the label must be three lines high. A label
            // on one line is measured by its size hint in both directions instead.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << qPrintable(where) << ": " << qPrintable(label->text());
            } else {
                EXPECT_LE(label->sizeHint().width(), label->width())
                    << qPrintable(where) << ": " << qPrintable(label->text());
                EXPECT_LE(label->sizeHint().height(), label->height())
                    << qPrintable(where) << ": " << qPrintable(label->text());
            }
        }
        if (const auto* button = qobject_cast<ZunoButton*>(widget)) {
            EXPECT_TRUE(captionFits(*button))
                << qPrintable(where) << ": " << qPrintable(button->options().text);
        }
        // Height alone is compared, because an editor can scroll text that is longer than the
        // field is wide.
        if (const auto* field = qobject_cast<ZunoTextField*>(widget)) {
            EXPECT_GE(field->height(), field->sizeHint().height())
                << qPrintable(where) << ": " << qPrintable(field->objectName());
        }
    }
}

// Puts a ContextBar into the fixture's window and offers the steps the tests share: open the
// dialog, type into a named field, add and wait, write a file, and read what was analysed.
class ContextWidgetsTest : public PersonaWorldFixture {
protected:
    ContextWidgetsTest() : PersonaWorldFixture({1000, 720}) {}

    // The base comes first because the bar is built from what it provides. The picker's history is
    // shared by the whole process, so it is cleared here as well as in TearDown. If the temporary
    // directory is invalid, the fatal assertion ends the set-up and GoogleTest skips the test
    // body.
    void SetUp() override {
        PersonaWorldFixture::SetUp();
        FilePicker::clearHistory();
        ASSERT_TRUE(m_files.isValid());
        m_gateway.setCompletionReplies(
            {ScriptedReply::json(LocalGateway::completion(QLatin1String(kContextSummary)))});
        m_bar = showInWindow(new ContextBar(m_contexts, m_personas));
    }

    void TearDown() override {
        PersonaWorldFixture::TearDown();
        FilePicker::clearHistory();
    }

    // Without an id the dialog opens through the bar's own button; with one it is opened directly
    // for that persona. The opening task is detached, not awaited, so the test can go on to
    // operate the dialog. The result is null when no dialog appeared.
    ContextSearchDialog* openDialog(std::optional<QString> personaId = std::nullopt) {
        if (personaId) {
            detach(ContextSearchDialog::open(m_harness.root.get(), m_contexts, m_personas, personaId));
        } else {
            clickShown(m_bar->addButton());
        }
        settleEvents();
        return m_harness.root->findChild<ContextSearchDialog*>();
    }

    // The keys go to the inner editor, not to the wrapping field. They are inserted at its caret,
    // so text that is already there stays.
    static void typeInto(QWidget* dialog, const char* fieldName, const QString& text) {
        auto* field = part<ZunoTextField>(dialog, fieldName);
        QTest::keyClicks(field->editor(), text);
        settleEvents();
    }

    // Presses "Add to Context" and waits until the dialog has closed.
    void addAndWaitForClose(ContextSearchDialog* dialog) {
        // The guarded pointer turns null when the dialog is destroyed, so the wait below covers
        // its deletion and not merely its hiding. After this call the raw pointer must not be used
        // again.
        QPointer<ContextSearchDialog> watched(dialog);
        clickShown(part<ZunoButton>(dialog, "addToContextButton"));
        ASSERT_TRUE(QTest::qWaitFor([&watched] { return watched.isNull(); }, 5000));
        settleEvents();
    }

    // Opening for writing truncates, so a second call with the same name replaces the earlier
    // content. The file is closed when the function returns, before the caller lets the dialog
    // read it.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Gives an empty string when the gateway has received no completion; otherwise the content of
    // the last message in the latest request.
    QString lastAnalysedText() const {
        const QList<QJsonObject> bodies = m_gateway.completionBodies();
        if (bodies.isEmpty()) {
            return {};
        }
        return bodies.last()
            .value(QStringLiteral("messages"))
            .toArray()
            .last()
            .toObject()
            .value(QStringLiteral("content"))
            .toString();
    }

    // The directory and the files written into it are removed when the fixture is destroyed.
    QTemporaryDir m_files;
    ContextBar* m_bar = nullptr;
};

// ---- The bar --------------------------------------------------------------------------------------------

TEST_F(ContextWidgetsTest, BarShowsAChipOfEachKindInOrderAndTheSpinnerWhileAnalysing) {
    // Long enough to be shortened in its chip; the full name must then still be available as the
    // tooltip.
    const QString longName = QStringLiteral("Quarterly planning notes for the whole product team");
    m_contexts->addContext(ContextModel::create(QStringLiteral("https://example.org"), longName,
                                                QStringLiteral("s"), ContextType::url, m_clock));
    m_contexts->addContext(ContextModel::create(QStringLiteral("file text"), QStringLiteral("notes.md"),
                                                QStringLiteral("s"), ContextType::file, m_clock));
    m_contexts->addContext(ContextModel::create(QStringLiteral("pasted"), QStringLiteral("Context Item"),
                                                QStringLiteral("s"), ContextType::text, m_clock));
    EXPECT_FALSE(m_bar->spinner()->isVisible());

    // The delay of 400 ms keeps the analysis running while the chips and the spinner are checked;
    // with an immediate reply the spinner could be gone before the first look.
    m_gateway.setCompletionReplies({LocalGateway::slow(
        ScriptedReply::json(LocalGateway::completion(QLatin1String(kContextSummary))), 400ms)});
    // The cubit is passed as a parameter rather than captured: parameters are copied into the
    // coroutine's frame, whereas captures live in this temporary lambda, which is gone before the
    // reply arrives.
    detach([](std::shared_ptr<ContextCubit> contexts) -> QCoro::Task<> {
        QCoro::Task<std::optional<ContextModel>> analysing =
            contexts->analyzeNewContext(std::nullopt, QStringLiteral("notes"), ContextType::text);
        co_await std::move(analysing);
    }(m_contexts));
    settleEvents();
    // The checks below look at the bar in the middle of an analysis, so the test stops here if
    // none is running.
    ASSERT_TRUE(m_contexts->state().isAnalyzing);

    m_harness.inEachTheme([&](const QString& theme) {
        TestScreenshots::save(m_harness.root.get(), QStringLiteral("context_bar") + theme);
        const QList<ContextChip*>& chips = m_bar->chips();
        ASSERT_EQ(chips.size(), 3);
        EXPECT_EQ(chips[0]->typeIcon()->options().glyph, ZunoGlyph::link);
        EXPECT_EQ(chips[1]->typeIcon()->options().glyph, ZunoGlyph::document);
        EXPECT_EQ(chips[2]->typeIcon()->options().glyph, ZunoGlyph::textFields);
        // Code point 0x2026 is the single ellipsis character, so three separate dots would not
        // pass.
        EXPECT_TRUE(chips[0]->nameLabel()->text().endsWith(QChar(0x2026)))
            << "a long name is cut with an ellipsis";
        EXPECT_EQ(chips[1]->nameLabel()->text(), QStringLiteral("notes.md"));
        EXPECT_EQ(chips[2]->nameLabel()->text(), QStringLiteral("Context Item"));
        EXPECT_EQ(chips[0]->toolTip(), longName);
        EXPECT_TRUE(m_bar->spinner()->isVisible());
        // Read from left to right, the order is the button, the three chips, then the spinner.
        EXPECT_GT(m_bar->spinner()->x(), chips[2]->geometry().right()) << "the spinner comes last";
        EXPECT_GT(chips[0]->x(), m_bar->addButton()->geometry().right()) << "the button comes first";
        EXPECT_EQ(m_bar->addButton()->options().text, QStringLiteral("Add Context"));
        expectNothingCut(m_bar, m_bar, QStringLiteral("context bar") + theme);
    });

    // Once the delayed reply is in, the spinner has to disappear by itself, with no further action
    // on the bar.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_contexts->state().isAnalyzing; }, 5000));
    settleEvents();
    EXPECT_FALSE(m_bar->spinner()->isVisible());
}

// Selecting a persona and then deleting it leaves none selected, which the assertion confirms.
// Closing the chip then has just the active contexts to change, and the storage stays empty.
TEST_F(ContextWidgetsTest, RemovingAChipWithoutAPersonaOnlyLeavesTheActiveContexts) {
    storedPersona(QStringLiteral("Unselected"));
    m_personas->selectPersona(m_personas->state().personas.first());
    awaitTask(m_personas->deletePersona(m_personas->state().personas.first().id));
    ASSERT_FALSE(m_personas->state().selectedPersona);
    const ContextModel context = ContextModel::create(QStringLiteral("c"), QStringLiteral("Only"),
                                                      QStringLiteral("s"), ContextType::text, m_clock);
    m_contexts->addContext(context);
    settleEvents();
    ASSERT_EQ(m_bar->chips().size(), 1);

    clickShown(m_bar->chips().front()->closeIcon());
    EXPECT_TRUE(m_contexts->state().activeContexts.isEmpty());
    EXPECT_TRUE(m_bar->chips().isEmpty());
    EXPECT_TRUE(m_storage->getPersonas().isEmpty());
}

TEST_F(ContextWidgetsTest, RemovingAChipOfTheSelectedPersonaTakesItFromThePersonaToo) {
    const PersonaModel persona = storedPersona(QStringLiteral("Writer"));
    const ContextModel context = ContextModel::create(QStringLiteral("c"), QStringLiteral("Source"),
                                                      QStringLiteral("s"), ContextType::text, m_clock);
    // The context is put in both places by hand, into the persona and into the active list,
    // because this test does not go through the dialog that would do so.
    awaitTask(m_personas->addContextToPersona(persona.id, context));
    m_contexts->addContext(context);
    settleEvents();

    clickShown(m_bar->chips().front()->closeIcon());
    // The persona is updated asynchronously after the click, so its state is polled for up to two
    // seconds before the storage is read.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_personas->state().selectedPersona->contexts.isEmpty(); }, 2000));
    EXPECT_TRUE(m_storage->getPersonas().front().contexts.isEmpty());
    EXPECT_TRUE(m_contexts->state().activeContexts.isEmpty());
}

// ---- The dialog -----------------------------------------------------------------------------------------

TEST_F(ContextWidgetsTest, DialogOpensThroughDialogsOnTheLinkTabAndShowsEachTabWhole) {
    ContextSearchDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The size is asserted before front() is read, which needs an entry.
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history().front().objectName, QStringLiteral("contextSearchDialog"));
    EXPECT_EQ(Dialogs::history().front().title, QStringLiteral("Add Context"));
    EXPECT_EQ(dialog->kind(), ContextType::url);
    // The card, not the whole dialog, is the frame in the layout checks below.
    QWidget* card = part<QWidget>(dialog, "dialogCard");
    EXPECT_EQ(part<QLabel>(dialog, "contextDialogTitle")->text(), QStringLiteral("Add Context"));
    EXPECT_EQ(part<ZunoButton>(dialog, "linkTab")->options().text, QStringLiteral("Link"));
    EXPECT_EQ(part<ZunoButton>(dialog, "textTab")->options().text, QStringLiteral("Text"));
    EXPECT_EQ(part<ZunoButton>(dialog, "fileTab")->options().text, QStringLiteral("File"));
    EXPECT_EQ(part<ZunoButton>(dialog, "addToContextButton")->options().text,
              QStringLiteral("Add to Context"));
    auto* url = part<ZunoTextField>(dialog, "contextUrlField");
    EXPECT_EQ(qobject_cast<QLineEdit*>(url->editor())->placeholderText(), QStringLiteral("Paste URL"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(part<ZunoTextField>(dialog, "contextNameField")->editor())
                  ->placeholderText(),
              QStringLiteral("Name (Optional)"));
    EXPECT_EQ(part<QLabel>(dialog, "contextSearchNote")->text(),
              QStringLiteral("Search features coming soon..."));

    // Checks whichever tab is open at the time of the call; the name goes into the screenshot's
    // file name and the failure messages and does not switch tabs.
    const auto checkTab = [&](const QString& name) {
        m_harness.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_harness.root.get(),
                                  QStringLiteral("context_search_dialog_") + name + theme);
            EXPECT_LE(card->width(), ContextSearchDialog::kMaxWidth);
            EXPECT_LE(card->height(), ContextSearchDialog::kMaxHeight);
            expectNothingCut(card, card, name + theme);
        });
    };
    checkTab(QStringLiteral("link"));

    // The Link and Text tabs share their fields.
    typeInto(dialog, "contextUrlField", QStringLiteral("https://example.org/guide"));
    typeInto(dialog, "contextNameField", QStringLiteral("Guide"));
    clickShown(part<ZunoButton>(dialog, "textTab"));
    EXPECT_EQ(dialog->kind(), ContextType::text);
    auto* content = part<ZunoTextField>(dialog, "contextContentField");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(content->editor())->placeholderText(),
              QStringLiteral("Paste Content"));
    // What was typed as a link shows up as the text tab's content.
    EXPECT_EQ(content->text(), QStringLiteral("https://example.org/guide"));
    EXPECT_FALSE(url->isVisible());
    typeInto(dialog, "contextContentField", QStringLiteral(" and more"));
    checkTab(QStringLiteral("text"));
    clickShown(part<ZunoButton>(dialog, "linkTab"));
    EXPECT_EQ(url->text(), QStringLiteral("https://example.org/guide and more"));

    clickShown(part<ZunoButton>(dialog, "fileTab"));
    EXPECT_EQ(dialog->kind(), ContextType::file);
    EXPECT_TRUE(part<ZunoCard>(dialog, "pickFileTile")->isVisible());
    EXPECT_EQ(part<QLabel>(dialog, "pickFileLabel")->text(), QStringLiteral("Pick File"));
    EXPECT_EQ(part<QLabel>(dialog, "contextFileNote")->text(),
              QStringLiteral("Supports text-based files (txt, md, code)"));
    EXPECT_FALSE(part<ZunoTextField>(dialog, "contextNameField")->isVisible())
        << "no name before a file is picked";
    checkTab(QStringLiteral("file"));
}

// Covers two kinds of empty: a link of blanks, and a file tab with nothing picked. Neither press
// may close the dialog or reach the gateway.
TEST_F(ContextWidgetsTest, AddingWithAnEmptyTabDoesNothingAndKeepsTheDialogOpen) {
    ContextSearchDialog* dialog = openDialog();
    QPointer<ContextSearchDialog> watched(dialog);
    typeInto(dialog, "contextUrlField", QStringLiteral("   "));
    clickShown(part<ZunoButton>(dialog, "addToContextButton"));
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    clickShown(part<ZunoButton>(dialog, "addToContextButton"));
    settleEvents();
    EXPECT_FALSE(watched.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(m_gateway.completionBodies().isEmpty());
    // Comparing with a default state also rules out a leftover error message or a running
    // analysis, not just an added context.
    EXPECT_EQ(m_contexts->state(), ContextState{});
}

TEST_F(ContextWidgetsTest, ALinkAddedWhileAPersonaIsSelectedJoinsThePersonaAndTheActiveContexts) {
    const PersonaModel persona = storedPersona(QStringLiteral("Writer"));
    ContextSearchDialog* dialog = openDialog();
    // The blanks around the link must be trimmed: "  not a link  " is stored as "not a link". With
    // no name typed, the context gets the default name for a link.
    typeInto(dialog, "contextUrlField", QStringLiteral("  not a link  "));
    QPointer<ContextSearchDialog> watched(dialog);
    // Return in the link field takes the place of the button, so this path needs its own wait for
    // the dialog to go.
    QTest::keyClick(part<ZunoTextField>(dialog, "contextUrlField")->editor(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&watched] { return watched.isNull(); }, 5000))
        << "submitting the link adds it";
    settleEvents();

    ASSERT_EQ(m_contexts->state().activeContexts.size(), 1);
    const ContextModel added = m_contexts->state().activeContexts.front();
    EXPECT_EQ(added.name, QStringLiteral("URL Link"));
    EXPECT_EQ(added.content, QStringLiteral("not a link"));
    EXPECT_EQ(added.summary, QLatin1String(kContextSummary));
    EXPECT_EQ(added.type, ContextType::url);
    // The dialog may be gone before the persona has been updated, so the persona is polled
    // separately before it is compared with the active contexts.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !m_personas->state().selectedPersona->contexts.isEmpty(); }, 2000));
    EXPECT_EQ(m_personas->state().selectedPersona->contexts, m_contexts->state().activeContexts);
    EXPECT_EQ(m_storage->getPersonas().front().contexts, QList<ContextModel>{added});
    EXPECT_EQ(m_storage->getPersonas().front().id, persona.id);
}

TEST_F(ContextWidgetsTest, ADialogForAnotherPersonaStoresTheContextThereOnly) {
    const PersonaModel other = storedPersona(QStringLiteral("Other"));
    const PersonaModel selected = storedPersona(QStringLiteral("Selected"));
    // The persona stored last is the selected one; the test relies on this so that the dialog's
    // target and the selection differ.
    ASSERT_EQ(m_personas->state().selectedPersona, selected);

    // The id given here outranks the selection: the context goes to the stored persona "Other",
    // while "Selected" and the active contexts stay empty.
    ContextSearchDialog* dialog = openDialog(other.id);
    clickShown(part<ZunoButton>(dialog, "textTab"));
    typeInto(dialog, "contextContentField", QStringLiteral("Style guide: short sentences."));
    typeInto(dialog, "contextNameField", QStringLiteral(" House style "));
    addAndWaitForClose(dialog);

    // In storage the personas keep the order in which they were made, so front() is "Other" and
    // last() is "Selected".
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !m_storage->getPersonas().front().contexts.isEmpty(); }, 2000));
    const ContextModel stored = m_storage->getPersonas().front().contexts.front();
    EXPECT_EQ(stored.name, QStringLiteral("House style"));
    EXPECT_EQ(stored.type, ContextType::text);
    EXPECT_EQ(lastAnalysedText(), QStringLiteral("Style guide: short sentences."));
    EXPECT_TRUE(m_storage->getPersonas().last().contexts.isEmpty());
    EXPECT_TRUE(m_contexts->state().activeContexts.isEmpty());
    EXPECT_TRUE(m_personas->state().selectedPersona->contexts.isEmpty());
}

// The dialog closes on failure just as on success; what remains of the failure is the cubit's
// error message.
TEST_F(ContextWidgetsTest, AFailedAnalysisStillClosesTheDialogAndAddsNothing) {
    m_gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("Upstream down"))});
    ContextSearchDialog* dialog = openDialog();
    typeInto(dialog, "contextUrlField", QStringLiteral("https://example.org"));
    addAndWaitForClose(dialog);
    EXPECT_TRUE(m_contexts->state().activeContexts.isEmpty());
    EXPECT_TRUE(m_contexts->state().errorMessage);
}

// ---- The file tab ---------------------------------------------------------------------------------------

TEST_F(ContextWidgetsTest, APickedTextFileIsShownNamesTheContextAndIsSentWhole) {
    // The dash takes three bytes in UTF-8, so bytes and characters differ in number. One copy is
    // 35 bytes, forty are 1400, and 1400 / 1024 is shown as "1.4 KB"; counting the 1320 characters
    // would give "1.3 KB".
    const QByteArray text = "# Notes\n\nLine one \xe2\x80\x94 with a dash.\n";
    const QString path = writeFile(QStringLiteral("notes.md"), text.repeated(40));
    ContextSearchDialog* dialog = openDialog();
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    // Queued before the click, because the tile asks the picker at once and gets these paths as
    // its answer.
    FilePicker::setNextPaths({path});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));
    EXPECT_EQ(FilePicker::history(), (QList<FilePicker::Request>{{FilePicker::Kind::anyFile, false}}));

    ASSERT_TRUE(dialog->pickedFile());
    EXPECT_EQ(part<QLabel>(dialog, "pickedFileName")->text(), QStringLiteral("notes.md"));
    EXPECT_EQ(part<QLabel>(dialog, "pickedFileSize")->text(),
              QString::number(double(text.size() * 40) / 1024, 'f', 1) + QStringLiteral(" KB"));
    // The name field was empty, so the file's name fills it and later becomes the context's name.
    EXPECT_EQ(part<ZunoTextField>(dialog, "contextNameField")->text(), QStringLiteral("notes.md"));
    EXPECT_FALSE(part<ZunoCard>(dialog, "pickFileTile")->isVisible());
    QWidget* card = part<QWidget>(dialog, "dialogCard");
    m_harness.inEachTheme([&](const QString& theme) {
        TestScreenshots::save(m_harness.root.get(),
                              QStringLiteral("context_search_dialog_file_picked") + theme);
        expectNothingCut(card, card, QStringLiteral("picked file") + theme);
    });

    addAndWaitForClose(dialog);
    ASSERT_EQ(m_contexts->state().activeContexts.size(), 1);
    const ContextModel added = m_contexts->state().activeContexts.front();
    EXPECT_EQ(added.name, QStringLiteral("notes.md"));
    EXPECT_EQ(added.type, ContextType::file);
    // All forty copies must arrive, decoded from UTF-8; the next check shows that the gateway was
    // sent the same text, without any shortening.
    EXPECT_EQ(added.content, QString::fromUtf8(text.repeated(40)));
    EXPECT_EQ(lastAnalysedText(), added.content);
}

TEST_F(ContextWidgetsTest, ATypedNameStaysAndRemovingTheFileGoesBackToTheTile) {
    const QString path = writeFile(QStringLiteral("a.txt"), "alpha");
    ContextSearchDialog* dialog = openDialog();
    // Typed on the link tab before any file is picked. The name field carries over to the file
    // tab, and the pick must not replace what is in it.
    typeInto(dialog, "contextNameField", QStringLiteral("Mine"));
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    FilePicker::setNextPaths({path});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));
    EXPECT_EQ(part<ZunoTextField>(dialog, "contextNameField")->text(), QStringLiteral("Mine"));

    clickShown(part<ZunoSVGIcon>(dialog, "removePickedFileButton"));
    EXPECT_FALSE(dialog->pickedFile());
    EXPECT_TRUE(part<ZunoCard>(dialog, "pickFileTile")->isVisible());

    // An empty list plays the part of a picker closed without a choice, after which the dialog
    // must still have no file.
    FilePicker::setNextPaths({});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));
    EXPECT_FALSE(dialog->pickedFile()) << "a cancelled pick keeps nothing";
}

// One file for the checks below, given by its raw bytes so that content that is not valid text can
// be described too.
struct FileCase {
    const char* name;
    QByteArray bytes;
    /// A part of the reason shown; empty for a file that is taken.
    const char* refusal;
};

// GoogleTest finds this by its name and prints a row by its short label instead of dumping the
// object's bytes.
void PrintTo(const FileCase& row, std::ostream* stream) {
    *stream << row.name;
}

class ContextFileChecks : public ContextWidgetsTest, public ::testing::WithParamInterface<FileCase> {};

// Each row is written to disk and picked through the tile. A file that is taken ends the test
// early; a refused one must show a reason that names the file, keep the dialog open when Add is
// pressed, send nothing, and fit the card in each theme.
TEST_P(ContextFileChecks, RefusesWhatIsNoUtf8TextOfAtMostOneMebibyte) {
    const FileCase& row = GetParam();
    const QString path = writeFile(QStringLiteral("picked.dat"), row.bytes);
    ContextSearchDialog* dialog = openDialog();
    QPointer<ContextSearchDialog> watched(dialog);
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    FilePicker::setNextPaths({path});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));

    // An empty refusal marks a row that must be accepted, so the checks after this block apply to
    // refused files.
    if (QByteArray(row.refusal).isEmpty()) {
        EXPECT_TRUE(dialog->pickedFile());
        EXPECT_TRUE(dialog->fileRefusal().isEmpty());
        return;
    }
    EXPECT_FALSE(dialog->pickedFile());
    auto* reason = part<QLabel>(dialog, "fileRefusalText");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->text().contains(QLatin1String(row.refusal))) << qPrintable(reason->text());
    EXPECT_TRUE(reason->text().contains(QStringLiteral("picked.dat")));
    // A refused file is not kept as picked, so the button has nothing to add.
    clickShown(part<ZunoButton>(dialog, "addToContextButton"));
    EXPECT_FALSE(watched.isNull()) << "the dialog stays open";
    EXPECT_TRUE(m_gateway.completionBodies().isEmpty());
    QWidget* card = part<QWidget>(dialog, "dialogCard");
    m_harness.inEachTheme([&](const QString& theme) {
        TestScreenshots::save(m_harness.root.get(), QStringLiteral("context_search_dialog_refused_") +
                                                        QLatin1String(row.name) + theme);
        expectNothingCut(card, card, QLatin1String(row.name) + theme);
    });
}

// The limit is inclusive: 1024 * 1024 = 1048576 bytes pass and one more is refused. The NUL row
// gives its length because a plain C string would end after "PNG"; the 14 bytes include the
// literal's closing NUL. In the next row, byte 0xE9 opens a three-byte sequence in UTF-8 but a
// space follows, so decoding fails. An empty file counts as valid text.
INSTANTIATE_TEST_SUITE_P(
    Files, ContextFileChecks,
    ::testing::Values(FileCase{"exactly_one_mebibyte", QByteArray(1024 * 1024, 'a'), ""},
                      FileCase{"one_byte_over", QByteArray(1024 * 1024 + 1, 'a'), "larger than 1024.0 KB"},
                      FileCase{"nul_bytes", QByteArray("PNG\x00\x01\x02 header", 14), "not a text file"},
                      FileCase{"invalid_utf8", QByteArray("caf\xe9 au lait"), "not a text file"},
                      FileCase{"empty_file", QByteArray(), ""}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Passing the check at pick time is not enough: the file is checked again on adding, and a change
// in between leads to the same refusal as a bad pick, with the dialog left open.
TEST_F(ContextWidgetsTest, AFileThatTurnedBinaryAfterThePickIsRefusedOnAdding) {
    const QString path = writeFile(QStringLiteral("draft.txt"), "plain words");
    ContextSearchDialog* dialog = openDialog();
    QPointer<ContextSearchDialog> watched(dialog);
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    FilePicker::setNextPaths({path});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));
    ASSERT_TRUE(dialog->pickedFile());
    // The length is needed here: without it the literal would end at its first NUL and leave an
    // empty file, which is accepted.
    writeFile(QStringLiteral("draft.txt"), QByteArray("\x00\x00\x00", 3));

    clickShown(part<ZunoButton>(dialog, "addToContextButton"));
    EXPECT_FALSE(watched.isNull());
    EXPECT_TRUE(dialog->fileRefusal().contains(QStringLiteral("not a text file")));
    EXPECT_TRUE(m_gateway.completionBodies().isEmpty());
}

// A missing file is treated differently from one that turned binary: instead of a refusal, a note
// holding the path stands in for the content, and the dialog closes as usual.
TEST_F(ContextWidgetsTest, AFileGoneAfterThePickIsAnalysedFromItsPath) {
    const QString path = writeFile(QStringLiteral("gone.txt"), "soon gone");
    ContextSearchDialog* dialog = openDialog();
    clickShown(part<ZunoButton>(dialog, "fileTab"));
    FilePicker::setNextPaths({path});
    clickShown(part<ZunoCard>(dialog, "pickFileTile"));
    // Removed after the pick, so the dialog still knows the path and the name but can no longer
    // read the text.
    ASSERT_TRUE(QFile::remove(path));

    addAndWaitForClose(dialog);
    const QString fallback =
        QStringLiteral("File Path: ") + path + QStringLiteral("\n(Content could not be read as text)");
    // The note is both what the gateway analyses and what the context keeps as its content, while
    // the name still comes from the picked file.
    EXPECT_EQ(lastAnalysedText(), fallback);
    ASSERT_EQ(m_contexts->state().activeContexts.size(), 1);
    EXPECT_EQ(m_contexts->state().activeContexts.front().content, fallback);
    EXPECT_EQ(m_contexts->state().activeContexts.front().name, QStringLiteral("gone.txt"));
}

}  // namespace
