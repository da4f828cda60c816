/*
 * Checks the system message editor page and the preview card of a system message. The editor tests
 * run on the app's own router: the fixture goes to the home route, a test sets the engine's saved
 * message, pushes the editor over home and then types or clicks. Results are read from three
 * places: the engine's state, the toasts and the router's location. The saved message has to be
 * set before the editor opens, because the field is filled from it when no query text is given.
 * The preview is tested alone, without router or engine.
 */
#include "features/home/widgets/system_message_editor_screen.h"
#include "features/home/widgets/system_message_preview_widget.h"

#include "core/state/cubit_scope.h"
#include "features/home/cubit/home_cubit.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/router/main_route_name.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The app's own router under the chat engine and a toast host, on the home tab.
class SystemMessageEditorTest : public ::testing::Test {
protected:
    // The width is a parameter so that a derived fixture can lay the same page out in a narrower
    // window; the height stays 640.
    explicit SystemMessageEditorTest(int width = 800) : window({width, 640}) {
        HomeCubit::Services services;
        services.screenshotFolder = dir.filePath(QStringLiteral("screenshots"));
        // The engine gets only a pointer to the fixture's clock, so the clock has to outlive it.
        services.clock = &clock;
        engine = std::make_shared<HomeCubit>(std::move(services));
        (new CubitScope(window.root.get()))->provide<HomeCubit>(engine, false);
        toasts = new ToastHost(window.root.get(), clock);
        window.layout->setContentsMargins(0, 0, 0, 0);
        window.add(router.router().navigator());
        // This navigator is static state that outlives the fixture, which is why the destructor
        // takes it back.
        GlobalMessageService::setNavigator(router.router().navigator());
        window.root->show();
        // Home lies under the editor, so closing the editor has a page to return to, and the tests
        // recognise a closed page by the location /home.
        router.router().go(QStringLiteral("/home"));
        settleEvents();
    }
    // The destructor body runs before the members are destroyed, so the static navigator is reset
    // while the router still exists and no later test meets a dangling pointer.
    ~SystemMessageEditorTest() override { GlobalMessageService::setNavigator(nullptr); }

    /// Opens the editor by its route name, with `text` as its query when given.
    SystemMessageEditorScreen* openEditor(std::optional<QString> text = std::nullopt) {
        // Without `text` the query has no such key at all, which differs from a key with an empty
        // value.
        QMap<QString, QString> query;
        if (text) {
            query.insert(QStringLiteral("text"), *text);
        }
        // Pushed on top of home rather than replacing it, so Done and back can return there.
        router.router().pushNamed(MainRouteName::systemMessageEditor, {}, query);
        settleEvents();
        auto* screen = window.root->findChild<SystemMessageEditorScreen*>();
        // A failed expectation does not stop the test, so a null screen is still returned and each
        // caller asserts on it before going on.
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(screen->isVisible());
        }
        return screen;
    }

    QPlainTextEdit* field(SystemMessageEditorScreen* screen) const {
        return screen->findChild<QPlainTextEdit*>(QStringLiteral("systemMessageField"));
    }
    QString status(SystemMessageEditorScreen* screen) const {
        return screen->findChild<QLabel*>(QStringLiteral("systemMessageStatus"))->text();
    }
    void press(SystemMessageEditorScreen* screen, const char* name) {
        QWidget* control = screen->findChild<QWidget*>(QLatin1String(name));
        // An assertion in a helper leaves only the helper: the click is skipped, the test is
        // marked as failed and its next lines still run.
        ASSERT_NE(control, nullptr) << name;
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settleEvents();
    }
    // One text per toast the host holds, in the host's order, so an empty list means that no toast
    // is up.
    QStringList toastTexts() const {
        QStringList texts;
        for (ZunoMessageToast* toast : toasts->toasts()) {
            texts.append(toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text());
        }
        return texts;
    }

    QTemporaryDir dir;
    // Declared before the window and the engine, and therefore destroyed after them, since members
    // go in reverse order and the engine points to this clock.
    FakeClock clock;
    KitHarness window;
    std::shared_ptr<HomeCubit> engine;
    MainRouter router{nullptr, nullptr};
    ToastHost* toasts = nullptr;
};

// One row of the opening test. An absent `query` opens the editor without query text, an absent
// `saved` leaves the engine without a message, and `shown` is the text expected in the field.
struct InitialTextCase {
    const char* name;
    std::optional<QString> query;
    std::optional<QString> saved;
    QString shown;
    // Depends on `saved` alone: "Add System Message" goes with a saved message and "No system
    // message set" with none, whatever the query holds.
    QString status;
};

// Takes its rows through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class SystemMessageInitialText : public SystemMessageEditorTest,
                                 public ::testing::WithParamInterface<InitialTextCase> {};

// In the first row the query is "Answer like a pirate." and the saved message "Be brief.": the
// field shows the pirate text, while the chip still reports on the saved message.
TEST_P(SystemMessageInitialText, TheQueryTextWinsOverTheSavedMessage) {
    const InitialTextCase& row = GetParam();
    engine->setSystemMessage(row.saved);
    SystemMessageEditorScreen* screen = openEditor(row.query);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(field(screen)->toPlainText(), row.shown);
    EXPECT_EQ(field(screen)->placeholderText(), QStringLiteral("You are a helpful assistant..."));
    EXPECT_EQ(status(screen), row.status) << "the chip shows the saved message, not the field";
    EXPECT_TRUE(field(screen)->hasFocus());
}

// The four rows cover each combination of query and saved message being present or absent. Their
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, SystemMessageInitialText,
    ::testing::Values(InitialTextCase{"query_over_saved", QStringLiteral("Answer like a pirate."),
                                      QStringLiteral("Be brief."), QStringLiteral("Answer like a pirate."),
                                      QStringLiteral("Add System Message")},
                      InitialTextCase{"saved_without_query", std::nullopt, QStringLiteral("Be brief."),
                                      QStringLiteral("Be brief."), QStringLiteral("Add System Message")},
                      InitialTextCase{"query_without_saved", QStringLiteral("Use bullet points."),
                                      std::nullopt, QStringLiteral("Use bullet points."),
                                      QStringLiteral("No system message set")},
                      InitialTextCase{"neither", std::nullopt, std::nullopt, QString(),
                                      QStringLiteral("No system message set")}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the Done test: the text put in the field, the message the engine must then hold,
// where nullopt means cleared, and the toasts that must be up. Saving shows no toast, clearing
// shows one.
struct DoneCase {
    const char* name;
    QString typed;
    std::optional<QString> saved;
    QStringList toasts;
};

class SystemMessageDone : public SystemMessageEditorTest, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(SystemMessageDone, SavesTheTrimmedTextOrClearsAndCloses) {
    const DoneCase& row = GetParam();
    // An old message is there first, so both outcomes are a visible change: a new text replaces it
    // and a blank one removes it.
    engine->setSystemMessage(QStringLiteral("The old message."));
    SystemMessageEditorScreen* screen = openEditor();
    ASSERT_NE(screen, nullptr);
    // Replaces the whole content, including the old message the field opened with. Blanks and line
    // breaks around the text go in as typed, and only Done trims them: " \n\n \t " trims to
    // nothing and so clears.
    field(screen)->setPlainText(row.typed);
    press(screen, "systemMessageDone");
    EXPECT_EQ(engine->state().systemMessage, row.saved);
    EXPECT_EQ(toastTexts(), row.toasts);
    EXPECT_EQ(router.router().currentLocation(), QStringLiteral("/home")) << "the page closed";
}

INSTANTIATE_TEST_SUITE_P(Texts, SystemMessageDone,
                         ::testing::Values(DoneCase{"trimmed",
                                                    QStringLiteral("  \n Speak like Shakespeare. \t\n"),
                                                    QStringLiteral("Speak like Shakespeare."),
                                                    {}},
                                           DoneCase{"blanks_and_line_breaks_clear",
                                                    QStringLiteral(" \n\n \t "),
                                                    std::nullopt,
                                                    {QStringLiteral("System message cleared")}},
                                           DoneCase{"empty_clears",
                                                    QString(),
                                                    std::nullopt,
                                                    {QStringLiteral("System message cleared")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The draft comes from the query and differs from the saved message, so the test can tell the
// field from the engine: Clear empties the first and leaves "Keep me." in the second.
TEST_F(SystemMessageEditorTest, ClearEmptiesTheFieldOnlyAndBackDiscardsIt) {
    engine->setSystemMessage(QStringLiteral("Keep me."));
    SystemMessageEditorScreen* screen = openEditor(QStringLiteral("Draft from a prompt card"));
    ASSERT_NE(screen, nullptr);
    press(screen, "systemMessageClear");
    EXPECT_TRUE(field(screen)->toPlainText().isEmpty());
    EXPECT_EQ(engine->state().systemMessage, QStringLiteral("Keep me.")) << "nothing saved before Done";
    EXPECT_EQ(status(screen), QStringLiteral("Add System Message"));

    // The app bar's back control closes the page and drops the field's text.
    press(screen, "appBarBack");
    EXPECT_EQ(router.router().currentLocation(), QStringLiteral("/home"));
    // The field was empty when back was pressed. Had back saved like Done, the message would now
    // be gone and a "System message cleared" toast would be up.
    EXPECT_EQ(engine->state().systemMessage, QStringLiteral("Keep me."));
    EXPECT_TRUE(toastTexts().isEmpty());
}

class SystemMessageEditorLooks : public SystemMessageEditorTest, public ::testing::WithParamInterface<int> {
protected:
    // The parameter is already set when the fixture is constructed, so it can be handed on as the
    // window width.
    SystemMessageEditorLooks() : SystemMessageEditorTest(GetParam()) {}
};

// The width is part of the screenshot name, as in system_message_editor_480 plus the theme's
// suffix, so the runs at 800 and 480 do not overwrite each other.
TEST_P(SystemMessageEditorLooks, TheWholePageShowsUncut) {
    engine->setSystemMessage(QStringLiteral("Always answer in bullet points."));
    SystemMessageEditorScreen* screen = openEditor();
    ASSERT_NE(screen, nullptr);
    window.inEachTheme([&](const QString& suffix) {
        expectLabelsFit(screen, QStringLiteral("editor"));
        TestScreenshots::save(window.root.get(), QStringLiteral("system_message_editor_") +
                                                     QString::number(GetParam()) + suffix);
    });
}

INSTANTIATE_TEST_SUITE_P(Widths, SystemMessageEditorLooks, ::testing::Values(800, 480),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(SystemMessagePreview, CountsTheTextAndCallsEditAndRemove) {
    QStringList calls;
    KitHarness window({480, 200});
    // The remove callback comes before the edit callback. Both write to `calls` by reference, so
    // the list is declared before the window and outlives the preview.
    auto* preview = window.add(new SystemMessagePreviewWidget(
        QStringLiteral("Speak like Shakespeare."), [&] { calls.append(QStringLiteral("remove")); },
        [&] { calls.append(QStringLiteral("edit")); }));
    window.layout->addStretch();
    window.root->show();
    settleEvents();
    const auto* count = preview->findChild<QLabel*>(QStringLiteral("systemMessageCharacterCount"));
    // Spaces and the full stop count too: 5 + 1 + 4 + 1 + 11 + 1 = 23.
    EXPECT_EQ(count->text(), QStringLiteral("23 characters"));
    EXPECT_EQ(unannouncedScrollAreas(preview), QStringList())
        << "Edit and Remove take the focus, not the card";
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("systemMessageTag"))->text(),
              QStringLiteral("SYSTEM"));
    const QWidget* card = preview->findChild<QWidget*>(QStringLiteral("systemMessagePreviewCard"));
    EXPECT_EQ(card->size(), QSize(300, 120));
    // The card is white in both themes, the text on its light grey box: no dark fill may show through.
    const QWidget* box = preview->findChild<QWidget*>(QStringLiteral("systemMessageTextBox"));
    const QImage shot = preview->grab().toImage();
    // Takes a point 4 pixels in from the box's bottom right corner. The box's coordinates are
    // mapped to the preview, then scaled to the image's device pixels: at a ratio of 2, (100, 50)
    // is read at (200, 100).
    const QPoint inBox =
        box->mapTo(preview, QPoint(box->width() - 4, box->height() - 4)) * shot.devicePixelRatio();
    EXPECT_GT(shot.pixelColor(inBox).lightness(), 200);
    preview->setMessage(QStringLiteral("Be brief."));
    // The label found earlier is read again, so setMessage() has to update it in place rather than
    // build a new one.
    EXPECT_EQ(count->text(), QStringLiteral("9 characters"));

    for (const char* control : {"systemMessageEdit", "systemMessageRemove"}) {
        QWidget* widget = preview->findChild<QWidget*>(QLatin1String(control));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Edit was clicked first, so swapped callbacks would give the reverse order and fail, as would
    // a click that calls twice or not at all.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("edit"), QStringLiteral("remove")}));
    window.snap(QStringLiteral("system_message_preview"));
}

}  // namespace
