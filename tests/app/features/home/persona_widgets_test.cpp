/*
 * Clicks through the persona header and its add and edit dialogs in a shown window, then checks
 * the widgets and the persona holder's state against each other. Dialogs open from the header and
 * are looked up below the harness root, so one has to be closed and events settled before the next
 * is opened. Dialogs close without waiting for storage, so tests wait for the expected state
 * before reading it. The screenshot tests repeat the views at two widths in each theme and measure
 * whether texts fit.
 */
#include "features/home/widgets/persona/add_persona_dialog.h"
#include "features/home/widgets/persona/context_bar.h"
#include "features/home/widgets/persona/context_search_dialog.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_header.h"

#include "core/errors/detached_task.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/persona_world.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

// Every shown label of `root` has room for its whole text and lies inside `frame`.
void expectPersonaTextsWhole(QWidget* root, QWidget* frame, const QString& where) {
    // Both rectangles are mapped to window coordinates, so a widget nested at any depth can be
    // compared with the frame directly.
    const QRect frameRect(frame->mapTo(root->window(), QPoint()), frame->size());
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root->window()) || widget->width() == 0) {
            continue;
        }
        const QRect placed(widget->mapTo(root->window(), QPoint()), widget->size());
        const auto* label = qobject_cast<QLabel*>(widget);
        // Containers and icons are passed over; labels, buttons and text fields are the widgets
        // that must lie inside the frame.
        if (label == nullptr && qobject_cast<ZunoButton*>(widget) == nullptr &&
            qobject_cast<ZunoTextField*>(widget) == nullptr) {
            continue;
        }
        EXPECT_TRUE(frameRect.contains(placed))
            << qPrintable(where) << ": " << qPrintable(widget->objectName()) << " sticks out of its frame";
        // This skip comes after the frame check, so an elided label must still lie inside the
        // frame; it is merely excused from showing its whole text.
        if (label != nullptr && !label->text().isEmpty() && !label->toolTip().isEmpty() &&
            label->text() != label->toolTip()) {
            continue;  // an elided line, whose whole text is its tooltip
        }
        if (label != nullptr && !label->text().isEmpty()) {
            // Wrapped text grows downwards, so it is measured by the height it needs at its
            // present width; a single line is measured by its width.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << qPrintable(where) << ": " << qPrintable(label->text());
            } else {
                EXPECT_LE(label->sizeHint().width(), label->width())
                    << qPrintable(where) << ": " << qPrintable(label->text());
            }
        }
        if (const auto* button = qobject_cast<ZunoButton*>(widget)) {
            EXPECT_TRUE(captionFits(*button))
                << qPrintable(where) << ": " << qPrintable(button->options().text);
        }
    }
}

class PersonaWidgetsTest : public PersonaWorldFixture {
protected:
    // The starting window size; the screenshot tests resize the root to 800 and 480 wide
    // themselves.
    PersonaWidgetsTest() : PersonaWorldFixture({800, 1000}) {}

    void SetUp() override {
        PersonaWorldFixture::SetUp();
        // The header is given the same persona and context holders the tests change, so a change
        // made through either holder can reach it without a click.
        m_header = showInWindow(new PersonaHeader(m_personas, m_contexts));
    }

    // Moves the clock on by a millisecond first, so contexts made one after another get different
    // times. Note the order: this helper takes the name first, while create() takes the content
    // first.
    ContextModel context(const QString& name, const QString& content) {
        m_clock.advance(std::chrono::milliseconds(1));
        return ContextModel::create(content, name, QStringLiteral("s"), ContextType::text, m_clock);
    }

    // The lookup is by type, so an add dialog left over from an earlier step could be found
    // instead of the new one. The result is null when none is open, which callers assert against.
    AddPersonaDialog* openAddDialog() {
        clickShown(m_header->addChip());
        return m_harness.root->findChild<AddPersonaDialog*>();
    }

    // Right-clicks each chip of that name, so names should be unique within a test. With no
    // matching chip nothing is clicked, and the result is null unless an edit dialog was already
    // open.
    EditPersonaDialog* openEditDialog(const QString& personaName) {
        for (PersonaChip* chip : m_header->chips()) {
            if (chip->persona().name == personaName) {
                clickShown(chip, Qt::RightButton);
            }
        }
        return m_harness.root->findChild<EditPersonaDialog*>();
    }

    // Waits until the persona holder has stored what a dialog started without waiting.
    void waitForPersonas(qsizetype count) {
        // A timeout after five seconds is a fatal failure, but it leaves this helper alone; the
        // calling test carries on from its next line. On success, events are settled so the
        // widgets can catch up with the new state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_personas->state().personas.size() == count; }, 5000));
        settleEvents();
    }

    PersonaHeader* m_header = nullptr;
};

// ---- Creating --------------------------------------------------------------------------------------------

struct CreateCase {
    const char* label;
    bool linkMode;
    QString name;
    // Typed into the link field or the text field, depending on linkMode.
    QString source;
    /// Empty when nothing is to be created.
    QString description;
};

// Fifty characters is the longest text a description keeps whole; one more letter makes it fifty
// letters followed by "...".
QString fiftyLetters() {
    return QString(50, QLatin1Char('a'));
}

TEST_F(PersonaWidgetsTest, CreateTakesTheTrimmedNameAndSourceAndDescribesItByMode) {
    // One emoji, four bytes in UTF-8 but two UTF-16 units in a QString. After 49 letters the first
    // emoji takes units 50 and 51, so cutting at 50 would split it; the expected description
    // therefore stops at 49 letters and adds "...".
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QList<CreateCase> cases{
        {"no name", true, QStringLiteral("   "), QStringLiteral("https://example.org"), {}},
        {"no link", true, QStringLiteral("Editor"), QStringLiteral("  "), {}},
        {"no text", false, QStringLiteral("Editor"), QString(), {}},
        {"a link, trimmed", true, QStringLiteral("  LinkedIn Expert "),
         QStringLiteral(" https://example.org/me "),
         QStringLiteral("Persona based on content from https://example.org/me")},
        {"a text of 50", false, QStringLiteral("Short"), fiftyLetters(), fiftyLetters()},
        {"a text of 51", false, QStringLiteral("Long"), fiftyLetters() + QLatin1Char('b'),
         fiftyLetters() + QStringLiteral("...")},
        {"an emoji at the cut", false, QStringLiteral("Emoji"), QString(49, QLatin1Char('c')) + grin + grin,
         QString(49, QLatin1Char('c')) + QStringLiteral("...")},
    };
    for (const CreateCase& row : cases) {
        SCOPED_TRACE(row.label);
        // Personas pile up from row to row, so each row is judged by the count before it and not
        // by a fixed number.
        const qsizetype before = m_personas->state().personas.size();
        AddPersonaDialog* dialog = openAddDialog();
        ASSERT_NE(dialog, nullptr);
        // Turns null when the dialog is destroyed, which shows that it closed without touching the
        // raw pointer, by then possibly dangling.
        QPointer<AddPersonaDialog> watched(dialog);
        EXPECT_TRUE(dialog->isLinkMode()) << "the dialog opens in link mode";
        if (!row.linkMode) {
            clickShown(part<ZunoButton>(dialog, "fromTextButton"));
        }
        part<ZunoTextField>(dialog, "personaNameField")->setText(row.name);
        part<ZunoTextField>(dialog, row.linkMode ? "personaUrlField" : "personaTextField")
            ->setText(row.source);
        clickShown(part<ZunoButton>(dialog, "createPersonaButton"));

        // A name or source that is empty after trimming creates nothing and leaves the dialog up.
        // It is closed by hand here, so the next row finds its own dialog.
        if (row.description.isEmpty()) {
            EXPECT_FALSE(watched.isNull()) << "the dialog stays open";
            EXPECT_EQ(m_personas->state().personas.size(), before);
            dialog->finish(QString());
            settleEvents();
            continue;
        }
        EXPECT_TRUE(watched.isNull()) << "the dialog closes without waiting";
        // The dialog is gone before storing has to be finished, so the new persona can be read
        // only after this wait.
        waitForPersonas(before + 1);
        const PersonaModel& made = m_personas->state().personas.last();
        EXPECT_EQ(made.name, row.name.trimmed());
        EXPECT_EQ(made.description, row.description);
        ASSERT_EQ(made.contexts.size(), 1);
        EXPECT_EQ(made.contexts.first().name, QStringLiteral("Initial Source"));
        // Only the description and summary are shortened. In the row with 51 letters the content
        // keeps all 51, while the summary has 50 and "...".
        EXPECT_EQ(made.contexts.first().content, row.source.trimmed());
        EXPECT_EQ(made.contexts.first().summary, row.description);
        EXPECT_EQ(made.contexts.first().type, row.linkMode ? ContextType::url : ContextType::text);
        ASSERT_TRUE(m_personas->state().selectedPersona);
        EXPECT_EQ(m_personas->state().selectedPersona->id, made.id) << "a new persona is selected";
        EXPECT_EQ(m_header->speakingAsLabel()->text(), QStringLiteral("Speaking as: ") + made.name);
    }
}

TEST_F(PersonaWidgetsTest, SwitchingModesKeepsWhatWasTypedInTheOtherField) {
    AddPersonaDialog* dialog = openAddDialog();
    ASSERT_NE(dialog, nullptr);
    // Both fields exist in either mode and switching merely shows one and hides the other, which
    // is why these pointers stay usable and the typed link survives.
    auto* url = part<ZunoTextField>(dialog, "personaUrlField");
    auto* text = part<ZunoTextField>(dialog, "personaTextField");
    url->setText(QStringLiteral("https://example.org"));
    EXPECT_TRUE(url->isVisible());
    EXPECT_FALSE(text->isVisible());
    clickShown(part<ZunoButton>(dialog, "fromTextButton"));
    EXPECT_FALSE(url->isVisible());
    EXPECT_TRUE(text->isVisible());
    // The filled button marks the active mode and the outlined one the other.
    EXPECT_EQ(part<ZunoButton>(dialog, "fromTextButton")->options().style, ZunoButtonStyle::filled);
    EXPECT_EQ(part<ZunoButton>(dialog, "fromUrlButton")->options().style, ZunoButtonStyle::outlined);
    clickShown(part<ZunoButton>(dialog, "fromUrlButton"));
    EXPECT_EQ(url->text(), QStringLiteral("https://example.org"));
}

// ---- The header ------------------------------------------------------------------------------------------

TEST_F(PersonaWidgetsTest, ChipsFollowTheSelectionAndTappingTheSelectedOneKeepsIt) {
    // With no personas there is nothing to separate or to speak as, so both parts start hidden.
    EXPECT_FALSE(m_header->findChild<QWidget*>(QStringLiteral("personaRowDivider"))->isVisible());
    EXPECT_FALSE(m_header->speakingAsLabel()->isVisible());
    storedPersona(QStringLiteral("Ada"));
    storedPersona(QStringLiteral("Grace"));
    // Chips are fetched from the header again for each check instead of being kept, so the test
    // does not depend on the same chip objects surviving a state change.
    ASSERT_EQ(m_header->chips().size(), 2);
    EXPECT_TRUE(m_header->findChild<QWidget*>(QStringLiteral("personaRowDivider"))->isVisible());
    EXPECT_EQ(m_header->chips().at(1)->persona().name, QStringLiteral("Grace"));
    EXPECT_TRUE(m_header->chips().at(1)->isSelected()) << "the newest persona is selected";

    clickShown(m_header->chips().at(0));
    ASSERT_EQ(m_header->chips().size(), 2);
    EXPECT_TRUE(m_header->chips().at(0)->isSelected());
    EXPECT_FALSE(m_header->chips().at(1)->isSelected());
    EXPECT_TRUE(m_header->chips().at(0)->settingsIcon()->isVisible());
    EXPECT_FALSE(m_header->chips().at(1)->settingsIcon()->isVisible());
    EXPECT_EQ(m_header->speakingAsLabel()->text(), QStringLiteral("Speaking as: Ada"));

    // A second click on the same chip must leave Ada selected, both on the chip and in the holder;
    // it does not act as a toggle.
    clickShown(m_header->chips().at(0));
    EXPECT_TRUE(m_header->chips().at(0)->isSelected()) << "there is no deselection here";
    EXPECT_EQ(m_personas->state().selectedPersona->name, QStringLiteral("Ada"));

    // The icon can be clicked because Ada's chip is the selected one; the checks above show it
    // hidden on the other chip.
    clickShown(m_header->chips().at(0)->settingsIcon());
    auto* dialog = m_harness.root->findChild<EditPersonaDialog*>();
    ASSERT_NE(dialog, nullptr) << "the settings icon edits the persona";
    EXPECT_EQ(unannouncedScrollAreas(dialog), QStringList()) << "the contexts' list is no stop of its own";
    EXPECT_EQ(part<ZunoTextField>(dialog, "personaNameField")->text(), QStringLiteral("Ada"));
}

TEST_F(PersonaWidgetsTest, HeaderScreenshotsShowChipsContextsAndWhoIsSpeaking) {
    storedPersona(QStringLiteral("LinkedIn Expert"));
    storedPersona(QStringLiteral("Release Notes"));
    storedPersona(QStringLiteral("Friendly Support Voice"));
    // Storing selects the newest persona, so the middle one is selected by hand to get a picture
    // with an unselected chip on either side.
    m_personas->selectPersona(m_personas->state().personas.at(1));
    m_contexts->addContext(context(QStringLiteral("Style guide"), QStringLiteral("Short sentences.")));
    // A chip's look must arrive at exactly 1.0 when selected and 0.0 when not. Waiting for the end
    // values keeps pictures from being taken halfway between them.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return std::all_of(m_header->chips().begin(), m_header->chips().end(), [](PersonaChip* chip) {
                return chip->selectionLook() == (chip->isSelected() ? 1.0 : 0.0);
            });
        },
        2000))
        << "the chips' looks follow the selection";
    settleEvents();
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        // The layout has to follow the new width before anything is measured or saved.
        settleEvents();
        m_harness.inEachTheme([&](const QString& theme) {
            // The width and the theme are both part of the picture's name, for instance
            // "persona_header_480" plus the theme, so one pass does not overwrite another.
            const QString where = QStringLiteral("persona_header_%1").arg(width) + theme;
            TestScreenshots::save(m_harness.root.get(), where);
            EXPECT_TRUE(m_header->speakingAsLabel()->isVisible());
            // A label narrower than its size hint would be cutting off the persona's name.
            for (PersonaChip* chip : m_header->chips()) {
                EXPECT_LE(chip->nameLabel()->sizeHint().width(), chip->nameLabel()->width())
                    << qPrintable(where) << ": " << qPrintable(chip->persona().name);
            }
            expectPersonaTextsWhole(m_header->speakingAsLabel(), m_header, where);
        });
    }
}

// ---- Editing ---------------------------------------------------------------------------------------------

TEST_F(PersonaWidgetsTest, SaveStoresOnlyAChangedNameAndKeepsTheContextsAsTheyStandNow) {
    // One save from the edit dialog: the text typed as the name, whether a context is removed
    // beforehand, and the name to be stored.
    struct SaveCase {
        const char* label;
        QString typed;
        bool removeFirstContext;
        QString expectedName;
    };
    // An empty or blank name counts as no change, so Ada stays. "  Countess " is stored as
    // "Countess", and in that row a context is removed first.
    const QList<SaveCase> cases{
        {"unchanged", QStringLiteral("Ada"), false, QStringLiteral("Ada")},
        {"cleared", QString(), false, QStringLiteral("Ada")},
        {"blanks only", QStringLiteral("   "), false, QStringLiteral("Ada")},
        {"renamed after removing a context", QStringLiteral("  Countess "), true, QStringLiteral("Countess")},
    };
    for (const SaveCase& row : cases) {
        SCOPED_TRACE(row.label);
        const PersonaModel persona = storedPersona(
            QStringLiteral("Ada"), {context(QStringLiteral("One"), QStringLiteral("first\nmore")),
                                    context(QStringLiteral("Two"), QStringLiteral("second"))});
        EditPersonaDialog* dialog = openEditDialog(QStringLiteral("Ada"));
        ASSERT_NE(dialog, nullptr);
        QPointer<EditPersonaDialog> watched(dialog);
        ASSERT_EQ(dialog->findChildren<QLabel*>(QStringLiteral("personaContextName")).size(), 2);
        // The context is removed while the dialog is open, and the name is saved afterwards. If
        // saving wrote back the persona the dialog was opened with, the removed context would
        // return and the count below would be 2 instead of 1.
        if (row.removeFirstContext) {
            clickShown(
                dialog->findChildren<ZunoSVGIcon*>(QStringLiteral("removePersonaContextButton")).first());
            // Removal is stored in the background, so the dialog's list is counted after the
            // holder has dropped to one context and events have settled.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return m_personas->state().personas.first().contexts.size() == 1; }, 5000));
            settleEvents();
            ASSERT_EQ(dialog->findChildren<QLabel*>(QStringLiteral("personaContextName")).size(), 1)
                << "the list follows the stored persona";
        }
        part<ZunoTextField>(dialog, "personaNameField")->setText(row.typed);
        clickShown(part<ZunoButton>(dialog, "savePersonaButton"));
        EXPECT_TRUE(watched.isNull());
        // In the rows that keep Ada the condition holds at once; the renamed row has to wait for
        // the store.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_personas->state().personas.first().name == row.expectedName; }, 5000));
        settleEvents();
        // Taken as a copy, since its id is still needed for the delete that removes the persona
        // from the list.
        const PersonaModel stored = m_personas->state().personas.first();
        EXPECT_EQ(stored.id, persona.id);
        EXPECT_EQ(stored.description, persona.description);
        EXPECT_EQ(stored.createdAt, persona.createdAt);
        EXPECT_EQ(stored.contexts.size(), row.removeFirstContext ? 1 : 2);
        // Leaves the holder empty, so first() in the next row is that row's own persona and just
        // one chip is called Ada.
        awaitTask(m_personas->deletePersona(stored.id));
        settleEvents();
    }
}

TEST_F(PersonaWidgetsTest, DeletingAsksFirstAndOnlyAConfirmedDeleteRemovesThePersona) {
    const PersonaModel persona = storedPersona(QStringLiteral("Ada"));
    ASSERT_EQ(m_personas->state().selectedPersona->id, persona.id);
    // Cancelling and an empty answer must both keep the persona. "delete" comes last because it
    // removes the one persona the other passes need.
    for (const QString& answer : {QStringLiteral("cancel"), QString(), QStringLiteral("delete")}) {
        SCOPED_TRACE(answer.toStdString());
        EditPersonaDialog* dialog = openEditDialog(QStringLiteral("Ada"));
        ASSERT_NE(dialog, nullptr);
        QPointer<EditPersonaDialog> watched(dialog);
        // The history is cleared so that it counts this pass alone, and the answer is set before
        // the click because the click is what asks the question.
        Dialogs::clearHistory();
        Dialogs::setNextAnswer(answer);
        clickShown(part<ZunoButton>(dialog, "deletePersonaButton"));
        ASSERT_EQ(Dialogs::history().size(), 1);
        EXPECT_EQ(Dialogs::history().first().objectName, QStringLiteral("deletePersonaConfirmDialog"));
        EXPECT_EQ(Dialogs::history().first().actions,
                  (QStringList{QStringLiteral("cancel"), QStringLiteral("delete")}));
        if (answer != QLatin1String("delete")) {
            EXPECT_FALSE(watched.isNull()) << "a cancelled delete leaves the dialog open";
            EXPECT_EQ(m_personas->state().personas.size(), 1);
            // The edit dialog survived the cancelled delete, so it is closed here before the next
            // pass opens another.
            dialog->finish(QString());
            settleEvents();
            continue;
        }
        EXPECT_TRUE(watched.isNull());
        // Once the last persona is gone, the selection, the chips and the speaking line must go
        // with it.
        waitForPersonas(0);
        EXPECT_FALSE(m_personas->state().selectedPersona);
        EXPECT_TRUE(m_header->chips().isEmpty());
        EXPECT_FALSE(m_header->speakingAsLabel()->isVisible());
    }
}

TEST_F(PersonaWidgetsTest, RemovingTheLastContextShowsThePlaceholderAndAddingOpensTheContextDialog) {
    storedPersona(QStringLiteral("Ada"), {context(QStringLiteral("Only"), QStringLiteral("text"))});
    EditPersonaDialog* dialog = openEditDialog(QStringLiteral("Ada"));
    ASSERT_NE(dialog, nullptr);
    auto* placeholder = part<QLabel>(dialog, "noContextsText");
    EXPECT_FALSE(placeholder->isVisible());
    // The persona has a single context, so the first match is the one remove button there is.
    clickShown(dialog->findChild<ZunoSVGIcon*>(QStringLiteral("removePersonaContextButton")));
    // The placeholder depends on the stored contexts, so it is checked once the holder's list is
    // empty and events have settled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_personas->state().personas.first().contexts.isEmpty(); }, 5000));
    settleEvents();
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->text(), QStringLiteral("No contexts added yet."));

    clickShown(part<QWidget>(dialog, "addPersonaContextButton"));
    EXPECT_NE(m_harness.root->findChild<ContextSearchDialog*>(), nullptr);
}

TEST_F(PersonaWidgetsTest, DialogScreenshotsShowEveryPartWhole) {
    // Tests both cuts of a preview: the first line is too long for the dialog, and the word after
    // the line break must not appear.
    const QString longLine = QStringLiteral(
        "A long first line of pasted reference material that runs well past the width of the dialog\nsecond");
    storedPersona(QStringLiteral("Release Notes"),
                  {context(QStringLiteral("Initial Source"), QStringLiteral("https://example.org/changelog")),
                   context(QStringLiteral("House style for every release note we publish"), longLine)});
    // A persona without contexts, so the edit dialog is also pictured and measured with nothing in
    // its list.
    storedPersona(QStringLiteral("Empty"));
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        const QString size = QString::number(width);

        AddPersonaDialog* add = openAddDialog();
        ASSERT_NE(add, nullptr);
        m_harness.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_harness.root.get(), QStringLiteral("add_persona_link_") + size + theme);
            expectPersonaTextsWhole(add, add->findChild<QWidget*>(QStringLiteral("dialogCard")),
                                    QStringLiteral("add persona, link mode"));
        });
        // The same dialog is switched over instead of opening a new one, so both modes are
        // measured in the same window size.
        clickShown(part<ZunoButton>(add, "fromTextButton"));
        m_harness.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_harness.root.get(), QStringLiteral("add_persona_text_") + size + theme);
            expectPersonaTextsWhole(add, add->findChild<QWidget*>(QStringLiteral("dialogCard")),
                                    QStringLiteral("add persona, text mode"));
        });
        add->finish(QString());
        settleEvents();

        for (const QString& name : {QStringLiteral("Release Notes"), QStringLiteral("Empty")}) {
            EditPersonaDialog* edit = openEditDialog(name);
            ASSERT_NE(edit, nullptr);
            m_harness.inEachTheme([&](const QString& theme) {
                // The name is cut to five characters for the file, giving "edit_persona_Relea_800"
                // or "edit_persona_Empty_800" plus the theme.
                TestScreenshots::save(m_harness.root.get(), QStringLiteral("edit_persona_") + name.left(5) +
                                                                QLatin1Char('_') + size + theme);
                expectPersonaTextsWhole(edit, edit->findChild<QWidget*>(QStringLiteral("dialogCard")),
                                        QStringLiteral("edit persona ") + name);
            });
            // The previews and the delete question are checked for this persona alone, as the
            // other has no contexts to preview.
            if (name == QLatin1String("Release Notes")) {
                const QList<QLabel*> previews =
                    edit->findChildren<QLabel*>(QStringLiteral("personaContextPreview"));
                ASSERT_EQ(previews.size(), 2);
                EXPECT_TRUE(previews.at(1)->text().endsWith(QChar(0x2026))) << "a long first line is cut";
                EXPECT_FALSE(previews.at(1)->text().contains(QStringLiteral("second")))
                    << "only the first line";
                // The delete waits for an answer to its question, so it is started without
                // awaiting it; otherwise the test could not go on to picture the question and
                // answer it.
                detach(edit->deletePersona());
                settleEvents();
                auto* confirm =
                    m_harness.root->findChild<ZunoAlertDialog*>(QStringLiteral("deletePersonaConfirmDialog"));
                ASSERT_NE(confirm, nullptr);
                m_harness.inEachTheme([&](const QString& theme) {
                    TestScreenshots::save(m_harness.root.get(),
                                          QStringLiteral("delete_persona_confirm_") + size + theme);
                });
                // Cancelling ends the waiting delete and keeps the persona, which the 480 pass
                // needs again.
                clickShown(confirm->actionButton(QStringLiteral("cancel")));
            }
            edit->finish(QString());
            settleEvents();
        }
    }
    // Both personas must still be there after the two widths, which shows that the cancelled
    // deletes removed nothing.
    EXPECT_EQ(m_personas->state().personas.size(), 2);
}

}  // namespace
