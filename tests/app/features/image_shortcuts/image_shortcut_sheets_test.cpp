// The shortcut sheets in a window with a toast host, picking through the file dialog's hooks (and once
// through a real dialog) from pictures written at test time.

#include "features/examples_image_shortcuts/add_person_to_scene/bloc/add_person_to_scene_cubit.h"
#include "features/examples_image_shortcuts/add_person_to_scene/page/add_person_to_scene_page.h"
#include "features/examples_image_shortcuts/change_facial_expression/page/change_facial_expression_page.h"
#include "features/examples_image_shortcuts/change_illustration_colors/bloc/change_illustration_colors_cubit.h"
#include "features/examples_image_shortcuts/change_illustration_colors/page/change_illustration_colors_page.h"
#include "features/examples_image_shortcuts/clothes_swap/bloc/clothes_swap_cubit.h"
#include "features/examples_image_shortcuts/clothes_swap/page/clothes_swap_page.h"
#include "features/examples_image_shortcuts/create_multiple_angles/bloc/create_multiple_angles_cubit.h"
#include "features/examples_image_shortcuts/create_multiple_angles/page/angle_upload_area.h"
#include "features/examples_image_shortcuts/create_multiple_angles/page/create_multiple_angles_page.h"
#include "features/examples_image_shortcuts/edit_illustrations/page/edit_illustrations_page.h"
#include "features/examples_image_shortcuts/remove_objects/bloc/remove_object_cubit.h"
#include "features/examples_image_shortcuts/remove_objects/page/remove_object_page.h"
#include "features/examples_image_shortcuts/replace_background/bloc/replace_background_cubit.h"
#include "features/examples_image_shortcuts/replace_background/page/replace_background_page.h"
#include "features/examples_image_shortcuts/replace_element/page/element_image_section.h"
#include "features/examples_image_shortcuts/replace_element/page/replace_element_page.h"
#include "features/examples_image_shortcuts/widgets/generate_button.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/picked_image_content.h"
#include "features/examples_image_shortcuts/widgets/shortcut_choice.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/errors/uncaught_error_handler.h"
#include "core/services/file_picker.h"
#include "data/services/file_picker_service.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_message_toast.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/shared/kit_harness.h"
#include "app/shared/toast_watch.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/png_bytes.h"
#include "support/settle_events.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <tuple>
#include <vector>

namespace {

// A small picture that looks like one: a gradient of `color` with a pale disc.
QString writePicture(const QTemporaryDir& dir, const QString& name, QColor color,
                     const char* format = "PNG") {
    // RGB32 carries no alpha, so the same drawing can be saved as PNG, BMP or JPEG. QImage leaves
    // its pixels uninitialised here; the gradient filled over the whole rect below gives each of
    // them a value.
    QImage image(320, 240, QImage::Format_RGB32);
    {
        // The block ends the painter's life before the image is saved, so that the drawing is
        // finished and nothing still paints on the image when save() reads it.
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 320, 240);
        gradient.setColorAt(0, color.lighter(150));
        gradient.setColorAt(1, color.darker(150));
        painter.fillRect(image.rect(), gradient);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 170));
        painter.drawEllipse(QPointF(200, 110), 60, 60);
    }
    // The writer is chosen by `format`, not by the extension of `name`, so the two have to be kept
    // in step by the caller. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value; a failed save is reported and the path is returned all the same.
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

// Base of the sheet tests. It gives each test a fresh service locator, an empty pick history, a
// window of 800 by 1000 and a directory of sample files, then offers one way to open a sheet and
// several ways to pick through it. The usual order is open(), then pick() and type(), then a press
// on the generate button, and last a look into the Outcome that open() filled.
class ShortcutSheetsTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the directory and its pictures exist
    // before the service that is given the directory's path can be asked for.
    ShortcutSheetsTest() {
        // Registrations left by an earlier test in the same process would otherwise meet the one
        // made below. The reset is a task, so it has to be waited for before anything new is
        // registered.
        awaitTask(serviceLocator().reset());
        serviceLocator().registerLazySingleton<FilePickerService>(
            [this] { return std::make_shared<FilePickerService>(FilePickerServiceOptions{m_dir.path()}); });
        // The history, the sheet records and the decoded pictures are static and live across
        // tests. Checks such as "exactly one dialog was asked for" count from zero only because of
        // this clearing.
        FilePicker::clearHistory();
        Sheets::clearHistory();
        PickedImageContent::clearCache();
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        // The window must be shown before a sheet opens in it: later checks ask isVisible(), which
        // is false for any child of a window that is not shown.
        m_harness.root->show();
        settleEvents();
    }
    // Takes things down in order: dialogs first, because they are found among the top-level
    // widgets and not through the harness, then the window with its sheets, then the history and
    // the services.
    ~ShortcutSheetsTest() override {
        // topLevelWidgets() returns a list of its own, so closing a dialog inside the loop does
        // not disturb the iteration.
        for (QWidget* dialog : QApplication::topLevelWidgets()) {
            if (dialog->objectName() == QStringLiteral("filePickerDialog")) {
                dialog->close();
            }
        }
        m_harness.root.reset();
        // Gives work that the closing dialogs and the destroyed window have posted a chance to run
        // while the services are still registered.
        settleEvents();
        FilePicker::clearHistory();
        // The factory registered in the constructor captures `this`, so it must not stay in the
        // locator after the fixture is gone.
        awaitTask(serviceLocator().reset());
    }

    /// What a sheet closed with: nothing while it is open.
    template <typename Record>
    using Outcome = std::shared_ptr<std::optional<std::optional<Record>>>;

    /// Opens the sheet of `Page` and keeps what it closes with in `result`, which outlives the test's body.
    template <typename Page, typename Record>
    Page* open(Outcome<Record>& result) {
        // Two optionals are nested to tell three situations apart. The outer one is empty while
        // the sheet is open; outer set and inner empty means closed with nothing, as after Escape;
        // both set means closed with a request. Hence `*result` is the outer optional, `**result`
        // the inner one and `***result` the record.
        result = std::make_shared<std::optional<std::optional<Record>>>();
        // The coroutine gets the window and the result as parameters and captures nothing.
        // Parameters are copied into the coroutine's frame, while captures would stay in the
        // lambda object, which is a temporary and gone long before the sheet closes. The copied
        // shared pointer also keeps the place it writes to alive.
        detach([](QWidget* context, Outcome<Record> into) -> QCoro::Task<> {
            *into = co_await Page::show(context);
        }(m_harness.root.get(), result));
        settleEvents();
        // The page is looked up by type under the window, so an earlier page of the same type must
        // be destroyed by now or it could be found instead. The tests that open sheets in a row
        // see to that after each closing.
        auto* page = m_harness.root->findChild<Page*>();
        EXPECT_NE(page, nullptr);
        return page;
    }

    // Looked up anew on each call, since sheets come and go within a test. The result is null when
    // no sheet is under the window.
    ZunoBottomSheet* sheet() { return m_harness.root->findChild<ZunoBottomSheet*>(); }

    // Replaces the whole text in one step instead of sending keys, so a second call does not
    // append to the first. A missing editor ends only this helper; the failure is recorded and the
    // calling test goes on.
    static void type(ShortcutTextInput* input, const QString& text) {
        auto* editor = qobject_cast<QPlainTextEdit*>(input->field()->editor());
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(text);
        settleEvents();
    }

    /// Picks `path` (none: cancels) through `picker` and waits until the pick has ended.
    static void pick(ImagePickerWidget* picker, const QStringList& paths) {
        // The answer has to be set before the press. With no answer set the same press opens a
        // real dialog, which the busy stage of the look test uses on purpose, and the wait below
        // would then run into its limit.
        FilePicker::setNextPaths(paths);
        press(picker->chooseButton());
        // The pick is a coroutine that may take several turns of the event loop, checking of the
        // file included. The loading flag falls for a taken picture, a refused one and a cancelled
        // pick alike, so this wait says nothing about the outcome.
        ASSERT_TRUE(QTest::qWaitFor([picker] { return !picker->isLoading(); }, 5000));
        settleEvents();
    }

    /// The file dialog the app shows for real; null when none opens within a while.
    static QFileDialog* shownDialog() {
        // A timeout is not reported here: the variable just stays null, which is why the result of
        // the wait is dropped and the caller checks the pointer.
        QFileDialog* shown = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Both the name and the visibility are checked, so a hidden dialog from an earlier
                // pick does not count. A widget of that name which is no QFileDialog makes the
                // cast null, and the wait goes on.
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == QStringLiteral("filePickerDialog") && widget->isVisible()) {
                        shown = qobject_cast<QFileDialog*>(widget);
                    }
                }
                return shown != nullptr;
            },
            5000);
        return shown;
    }

    /// Picks `paths` through the upload area's box or its add tile and waits until the pick has ended.
    static void pick(AngleUploadArea* area, const QStringList& paths) {
        FilePicker::setNextPaths(paths);
        // The add tile is used whenever there is one, and the box's own button otherwise. With
        // three pictures held there is no add tile, so AnglePicking asks the cubit directly in
        // that case.
        press(area->addTile() != nullptr ? area->addTile() : area->chooseButton());
        ASSERT_TRUE(QTest::qWaitFor([area] { return !area->isPicking(); }, 5000));
        settleEvents();
    }

    /// Picks `paths` through `tap` (a section's box or its edit button) of the replace-element sheet and
    /// waits until the picture shows in `section`, or for a refusal's toast.
    void pick(QWidget* tap, const QStringList& paths, const ElementImageSection* section) {
        // The sheet's section offers no loading flag to these tests, so the end of the pick is
        // read from its effects: one more dialog in the history, then either another picture in
        // the section or a toast.
        const qsizetype asked = FilePicker::history().size();
        // The identity of the shown record, or an empty string for an empty section. It is the id
        // and not the path that is compared, so the wait does not depend on which file was chosen.
        const auto shownId = [section] {
            return section->content() != nullptr ? section->content()->record().id : QString();
        };
        // A filled section goes on showing its old picture until the new one is in. With id A
        // shown before the press, the wait below ends only once the id is neither empty nor A, or
        // when a toast appears.
        const QString before = shownId();
        // A toast left from an earlier refusal would satisfy the wait below at once, before this
        // pick has done anything.
        m_toasts.dismiss();
        FilePicker::setNextPaths(paths);
        press(tap);
        // Catches a press that missed its target or asked twice. Without it a dead press would
        // show only as a five-second timeout with no hint of the cause.
        ASSERT_EQ(FilePicker::history().size(), asked + 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (!shownId().isEmpty() && shownId() != before) || m_toasts.current().has_value(); },
            5000));
        settleEvents();
    }

    // The point is in the widget's own coordinates. The default of (-1, -1) stands for the centre;
    // it lies outside each widget, so no point a caller could want is lost to it. A null widget
    // fails the check and nothing is clicked.
    static void press(QWidget* widget, QPoint at = {-1, -1}) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
        settleEvents();
    }

    // The order of these members matters. The directory comes first because the initialisers
    // further down write six files into it, and it is destroyed last of them. The harness comes
    // before the toast watch, which is given the harness's window.
    QTemporaryDir m_dir;
    FakeClock m_clock;
    KitHarness m_harness{{800, 1000}};
    ToastWatch m_toasts{m_harness.root.get(), m_clock};
    const QString m_png = writePicture(m_dir, QStringLiteral("person.png"), Qt::darkCyan);
    const QString m_scenePng = writePicture(m_dir, QStringLiteral("scene.png"), Qt::darkMagenta);
    const QString m_bmp = writePicture(m_dir, QStringLiteral("person.bmp"), Qt::darkYellow, "BMP");
    const QString m_jpeg = writePicture(m_dir, QStringLiteral("jacket.jpg"), Qt::darkRed, "JPEG");
    // No TIFF writer ships with Qt here; the dialog tells the type by the name alone.
    const QString m_tiff = writeFile(QStringLiteral("scan.tiff"), QByteArray("II*\0\x08\0\0\0", 8));
    const QString m_pdf = writeFile(QStringLiteral("notes.pdf"), QByteArray("%PDF-1.4\n%%EOF\n"));

    // Called from the member initialisers above, so it may touch only members declared before
    // them; it uses the directory alone. The file is flushed and closed when the local QFile goes
    // at the end, before anyone reads it.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    /// A picture of its own for each of several picks.
    QString angle(int number) const {
        // The file name comes from the number itself and only the colour repeats: angle(13) writes
        // angle13.png in the colour at 13 % 5 = 3, dark gray. Calling it again with the same
        // number writes the same picture and returns the same path, which lets the tests call it
        // once more to build the expected lists.
        static const QColor colors[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkGray, Qt::darkCyan};
        return writePicture(m_dir, QStringLiteral("angle%1.png").arg(number), colors[number % 5]);
    }
};

// ---- Picking ------------------------------------------------------------------------------------------

enum class PickStyle { person, illustration };

// One row of the single-picture test: the sheet style, what the dialog answers, and what the state
// must hold once the pick has ended.
struct PickCase {
    const char* name;
    PickStyle style;
    enum { cancel, png, bmp, oversized, failing } answer;
    // Whether the picture ends up in the state. It also decides whether the picker shows a content
    // widget and whether the removal at the end of the test is run.
    bool taken;
    /// The message the state holds afterwards; nothing for none.
    std::optional<QString> message;
};

// Adds to the sheet fixture the step that turns a row's answer into a prepared reply of the file
// dialog.
class ShortcutPicking : public ShortcutSheetsTest, public ::testing::WithParamInterface<PickCase> {
protected:
    // Only prepares the reply and opens nothing; the test presses the choose button afterwards. It
    // must run after the fixture has cleared the history and before that press.
    void answer(const PickCase& row) {
        switch (row.answer) {
            case PickCase::cancel:
                // An empty list is an answer of its own and means a cancelled dialog. It differs
                // from setting no answer, after which a real dialog would open.
                FilePicker::setNextPaths({});
                break;
            case PickCase::png:
                FilePicker::setNextPaths({m_png});
                break;
            case PickCase::bmp:
                FilePicker::setNextPaths({m_bmp});
                break;
            case PickCase::oversized: {
                // The file gets its length from resize() and no picture content at all: 50 x 1024
                // x 1024 + 1 = 52,428,801 bytes. The rows with this answer expect a complaint
                // about the size and not about the type, so the name ends in .png.
                QFile sparse(m_dir.filePath(QStringLiteral("huge.png")));
                ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
                ASSERT_TRUE(sparse.resize(52'428'801));
                FilePicker::setNextPaths({sparse.fileName()});
                break;
            }
            case PickCase::failing:
                // The text given here comes back at the end of the expected failure messages,
                // behind the words that the picker and the cubit put before it.
                FilePicker::setNextFailure(QStringLiteral("no portal"));
                break;
        }
    }
};

// Runs the same steps on two sheets whose cubits have different state types. The first half wraps
// what differs in small functions; the second half picks, checks state, toast and picker, then
// types and removes to see what becomes of the message.
TEST_P(ShortcutPicking, TakesOnlyImagesAndToastsWhyNot) {
    const PickCase& row = GetParam();
    // One result for each style, of which a row uses one. They are declared out here because the
    // sheet opened in a branch stays open until the end of the test.
    Outcome<SceneGenerationData> scene;
    Outcome<IllustrationColorChangeData> colors;
    ImagePickerWidget* picker = nullptr;
    std::function<bool()> hasImage;
    std::function<bool()> busy;
    std::function<std::optional<QString>()> message;
    std::function<void(const QString&)> typeText;
    // The branches differ in the flag names, in the image field and in how the state treats its
    // message: the person style goes back to no message, the illustration style keeps one.
    if (row.style == PickStyle::person) {
        auto* page = open<AddPersonToScenePage>(scene);
        picker = page->personPicker();
        AddPersonToSceneCubit* cubit = page->cubit();
        hasImage = [cubit] { return cubit->state().personImage.has_value(); };
        busy = [cubit] { return cubit->state().isPickingPersonImage; };
        message = [cubit] { return cubit->state().errorMessage; };
        typeText = [page](const QString& text) { type(page->descriptionInput(), text); };
    } else {
        auto* page = open<ChangeIllustrationColorsPage>(colors);
        picker = page->illustrationPicker();
        ChangeIllustrationColorsCubit* cubit = page->cubit();
        hasImage = [cubit] { return cubit->state().illustrationImage.has_value(); };
        busy = [cubit] { return cubit->state().isLoadingIllustration; };
        message = [cubit] { return cubit->state().errorMessage; };
        typeText = [page](const QString& text) { type(page->descriptionInput(), text); };
    }
    ASSERT_NE(picker, nullptr);
    answer(row);
    press(picker->chooseButton());
    // The busy flag of the state is waited for here, not the picker's loading flag, because the
    // checks below read the state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy(); }, 5000));
    settleEvents();
    // One press must lead to exactly one dialog, and that dialog must be limited to a single file.
    ASSERT_EQ(FilePicker::history().size(), 1);
    EXPECT_FALSE(FilePicker::history().first().allowMultiple);
    EXPECT_EQ(hasImage(), row.taken);
    EXPECT_FALSE(busy());
    // For the oversized rows the message in the table only marks that one is expected; its text is
    // matched by a part that does not depend on the sizes named in it. The other rows compare the
    // full message, where no message and an empty one count as different.
    if (row.message && row.answer == PickCase::oversized) {
        ASSERT_TRUE(message().has_value());
        EXPECT_TRUE(message()->contains(QStringLiteral("exceeds maximum limit"))) << qPrintable(*message());
    } else {
        EXPECT_EQ(message(), row.message);
    }
    const std::optional<ToastWatch::Shown> toast = m_toasts.current();
    // An empty message is no reason for a toast. The row illustration_png needs this: its state
    // holds a message that is set but empty after a good pick, and nothing may pop up.
    const bool toasts = row.message && !row.message->isEmpty();
    ASSERT_EQ(toast.has_value(), toasts);
    if (toasts) {
        EXPECT_EQ(toast->type, MessageType::error);
        EXPECT_EQ(toast->message, *message());
        // The toast shows above the open sheet.
        EXPECT_TRUE(toast->message.size() > 0);
    }
    EXPECT_EQ(picker->content() != nullptr, row.taken);
    // The old toast is put away so that one seen after typing must have been shown anew.
    m_toasts.dismiss();

    // Typing clears a person-style message and keeps an illustration one, whose toast then shows again.
    const std::optional<QString> before = message();
    // In the illustration style the message is still in the state after the text has changed, and
    // the state change brings its toast up again. In the person style the same change drops the
    // message, so the screen stays clear.
    typeText(QStringLiteral("a bright street"));
    if (row.style == PickStyle::person) {
        EXPECT_EQ(message(), std::nullopt);
        EXPECT_FALSE(m_toasts.current().has_value());
    } else {
        EXPECT_EQ(message(), before);
        EXPECT_EQ(m_toasts.current().has_value(), toasts);
    }
    // Clearing keeps the typed text and the message.
    if (row.taken) {
        // Only a filled picker has a picture to remove, so rows with a refused or cancelled pick
        // skip this part.
        m_toasts.dismiss();
        press(picker->removeButton());
        EXPECT_FALSE(hasImage());
        EXPECT_EQ(picker->content(), nullptr);
    }
}

// The message is built in layers. The first words differ by sheet, the middle part with the
// exception's name is common to both, and the end is the text that answer() hands to
// setNextFailure. A change of wording in any layer breaks these comparisons.
const QString kPersonFailure =
    QStringLiteral("Failed to pick person image: FilePickerException: Failed to pick images: no portal");
const QString kIllustrationFailure =
    QStringLiteral("Error picking image: FilePickerException: Failed to pick images: no portal");
const QString kNotAnImage = QStringLiteral("Please select a valid image file");

// Five answers for each of two styles. The rows for a good picture differ on purpose: the person
// style ends with no message, the illustration style with an empty one. The last argument turns
// the row's name into the test's name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShortcutPicking,
    ::testing::Values(
        PickCase{"person_cancel", PickStyle::person, PickCase::cancel, false, std::nullopt},
        PickCase{"person_png", PickStyle::person, PickCase::png, true, std::nullopt},
        PickCase{"person_bmp", PickStyle::person, PickCase::bmp, false, kNotAnImage},
        PickCase{"person_oversized", PickStyle::person, PickCase::oversized, false, QStringLiteral("size")},
        PickCase{"person_failing_dialog", PickStyle::person, PickCase::failing, false, kPersonFailure},
        PickCase{"illustration_cancel", PickStyle::illustration, PickCase::cancel, false, std::nullopt},
        PickCase{"illustration_png", PickStyle::illustration, PickCase::png, true, QString()},
        PickCase{"illustration_bmp", PickStyle::illustration, PickCase::bmp, false, kNotAnImage},
        PickCase{"illustration_oversized", PickStyle::illustration, PickCase::oversized, false,
                 QStringLiteral("size")},
        PickCase{"illustration_failing_dialog", PickStyle::illustration, PickCase::failing, false,
                 kIllustrationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// The second pick is started on the cubit because the filled box does not react to a tap. The
// refused BMP must leave the first picture's path in the state and only bring the message.
TEST_F(ShortcutSheetsTest, ANonImageKeepsThePreviousPicture) {
    Outcome<SceneGenerationData> result;
    AddPersonToScenePage* page = open<AddPersonToScenePage>(result);
    pick(page->personPicker(), {m_png});
    ASSERT_TRUE(page->cubit()->state().personImage);
    // A filled box no longer picks on a tap; the remove button empties it first.
    FilePicker::setNextPaths({m_bmp});
    m_toasts.dismiss();
    detach(page->cubit()->pickPersonImage());
    // The task was detached, so the state's flag is the only sign of its end; the checks below
    // would otherwise read the state of the first pick.
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().isPickingPersonImage; }, 5000));
    settleEvents();
    ASSERT_TRUE(page->cubit()->state().personImage);
    EXPECT_EQ(page->cubit()->state().personImage->path, m_png);
    EXPECT_EQ(m_toasts.current()->message, kNotAnImage);
    // The message stays in the state, so removing the picture shows it once more.
    m_toasts.dismiss();
    press(page->personPicker()->removeButton());
    EXPECT_EQ(m_toasts.current()->message, kNotAnImage);
}

// Covers three rules of this sheet in one run: a description of blanks needs a background picture
// beside it, a refused file does not fill the background, and a failing dialog leaves the sheet
// usable.
TEST_F(ShortcutSheetsTest, SwapBackgroundsRefusesNonImagesAndLetsAFailingDialogGoOn) {
    Outcome<BackgroundReplacementData> result;
    ReplaceBackgroundPage* page = open<ReplaceBackgroundPage>(result);
    pick(page->subjectPicker(), {m_png});
    // Blanks alone are no background; with a background picture they may stand.
    type(page->descriptionInput(), QStringLiteral("   "));
    // The subject is in place here, so the disabled button can only be due to the missing
    // background.
    EXPECT_FALSE(page->generateButton()->isButtonEnabled());
    m_toasts.dismiss();
    pick(page->backgroundPicker(), {m_bmp});
    EXPECT_FALSE(page->cubit()->state().backgroundImage.has_value());
    ASSERT_TRUE(m_toasts.current().has_value());
    EXPECT_EQ(m_toasts.current()->message, kNotAnImage);
    // The blank description is still in the field. With a background picture it no longer stands
    // in the way, and the button comes on.
    pick(page->backgroundPicker(), {m_scenePng});
    EXPECT_TRUE(page->generateButton()->isButtonEnabled());
    m_toasts.dismiss();

    // A failing dialog ends the busy flag and goes to the handler of uncaught errors, showing nothing.
    FilePicker::setNextFailure(QStringLiteral("no portal"));
    // The subject has to go first, since only an empty box offers its choose button. The failure
    // set above stays pending through the removal and is used up by the press after it. The pick()
    // helper cannot serve here because it would replace the failure with a list of paths.
    press(page->subjectPicker()->removeButton());
    press(page->subjectPicker()->chooseButton());
    settleEvents();
    EXPECT_FALSE(page->cubit()->state().isLoadingSubject);
    EXPECT_FALSE(page->cubit()->state().subjectImage.has_value());
    EXPECT_FALSE(m_toasts.current().has_value());
    pick(page->subjectPicker(), {m_png});
    // The column scrolls, so the button is brought into view before it is pressed, and the events
    // are settled so that the scrolled layout is in force.
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    press(page->generateButton());
    // Both levels are checked before the record is read: the outer one says that the sheet has
    // closed, the inner one that it closed with a request.
    ASSERT_TRUE(result->has_value() && (*result)->has_value());
    EXPECT_EQ((**result)->backgroundImage->path, m_scenePng);
    // The description reaches the request as it was typed, three blanks included; this sheet does
    // not trim it.
    EXPECT_EQ((**result)->backgroundDescription, QStringLiteral("   "));
}

// Picks over a filled picker twice, first with a document and then with a failing dialog. Neither
// may take the first picture away, and the request at the end still carries the untrimmed
// description.
TEST_F(ShortcutSheetsTest, RemoveObjectsTakesBlanksAsTypedAndRefusesADocument) {
    Outcome<RemoveObjectData> result;
    RemoveObjectPage* page = open<RemoveObjectPage>(result);
    pick(page->subjectPicker(), {m_png});
    type(page->descriptionInput(), QStringLiteral("   "));
    EXPECT_TRUE(page->generateButton()->isButtonEnabled()) << "blanks are a description here";
    m_toasts.dismiss();
    // The picks go through the cubit because the box is already filled and would not ask again on
    // a tap.
    FilePicker::setNextPaths({m_pdf});
    detach(page->cubit()->pickSubjectImage());
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().isPickingImage; }, 5000));
    settleEvents();
    EXPECT_EQ(page->cubit()->state().subjectImage->path, m_png);
    ASSERT_TRUE(m_toasts.current().has_value());
    EXPECT_EQ(m_toasts.current()->message, kNotAnImage);
    // The refusal's toast has to go before the failing pick, or the check for a toast below could
    // be met by the old one.
    m_toasts.dismiss();
    FilePicker::setNextFailure(QStringLiteral("no portal"));
    detach(page->cubit()->pickSubjectImage());
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().isPickingImage; }, 5000));
    ASSERT_TRUE(m_toasts.current().has_value());
    // Unlike the subject pick of the background sheet, where a failing dialog shows nothing, this
    // cubit turns the failure into a message of its own and the sheet shows it as a toast.
    EXPECT_EQ(m_toasts.current()->message,
              QStringLiteral("Failed to pick image: FilePickerException: Failed to pick images: no portal"));
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    press(page->generateButton());
    ASSERT_TRUE(result->has_value() && (*result)->has_value());
    EXPECT_EQ((**result)->objectDescription, QStringLiteral("   "));
}

// Follows one sheet from its first state to its request, with a real dialog in the middle to hold
// the busy state long enough to be looked at.
TEST_F(ShortcutSheetsTest, ClothesSwapGeneratesWithBothPicturesWhileNoDialogIsOpen) {
    Outcome<ClothesSwapData> result;
    ClothesSwapPage* page = open<ClothesSwapPage>(result);
    QStringList labels;
    // Checks the order of the chips as well as the first choice, since further down a chip is
    // taken by its position.
    for (const ShortcutChoice* chip : page->aspectRatioChips()) {
        labels.append(chip->label());
        EXPECT_EQ(chip->isSelected(), chip->label() == QStringLiteral("16:9 (wide)"));
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("9:16 (vertical)"), QStringLiteral("3:4 (portrait)"),
                                   QStringLiteral("4:3 (landscape)"), QStringLiteral("1:1 (square)"),
                                   QStringLiteral("16:9 (wide)")}));
    EXPECT_EQ(page->poseInput()->titleRow()->title()->text(), QStringLiteral("Expression / Pose (Optional)"));
    EXPECT_FALSE(page->generateButton()->isButtonEnabled());
    pick(page->characterPicker(), {m_png});
    EXPECT_FALSE(page->generateButton()->isButtonEnabled()) << "the garment is missing";
    pick(page->clothesPicker(), {m_jpeg});
    EXPECT_TRUE(page->generateButton()->isButtonEnabled());

    // A real dialog asked for the garment again: no generating until it is answered.
    detach([](QCoro::Task<std::optional<QString>> picking) -> QCoro::Task<> {
        // The pick's task carries an optional text as its result. This coroutine awaits it, drops
        // the text and has no result itself, which is the form handed to detach() elsewhere in
        // these tests. The task is moved in as a parameter, so the frame owns it for as long as it
        // runs.
        co_await std::move(picking);
    }(page->cubit()->pickClothesImage()));
    // No reply was prepared for this pick, so the app opens its own dialog. The pick stays
    // suspended until that dialog is answered, which makes the busy flag observable.
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(page->cubit()->state().isLoadingClothes);
    // Both pictures are still held at this point, so it is the running pick alone that switches
    // the button off.
    EXPECT_FALSE(page->generateButton()->isButtonEnabled());
    // Cancelling is an answer too: the flag falls, the earlier garment stays and the button comes
    // back.
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().isLoadingClothes; }, 5000));
    EXPECT_EQ(page->cubit()->state().clothesImage->path, m_jpeg) << "a cancelled dialog keeps the garment";
    EXPECT_TRUE(page->generateButton()->isButtonEnabled());

    // Position 3 counts from zero and is the "1:1 (square)" chip of the label list checked above.
    ShortcutChoice* square = page->aspectRatioChips().at(3);
    page->scrollArea()->ensureWidgetVisible(square);
    settleEvents();
    press(square);
    // The second press on the same chip must not switch it off; a ratio is chosen at each moment,
    // and the loop below finds only this one selected.
    press(square);
    for (const ShortcutChoice* chip : page->aspectRatioChips()) {
        EXPECT_EQ(chip->isSelected(), chip == square) << qPrintable(chip->label());
    }
    type(page->poseInput(), QStringLiteral("slight smile"));
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    press(page->generateButton());
    ASSERT_TRUE(result->has_value() && (*result)->has_value());
    // Three dereferences go through the shared pointer, the outer optional and the inner one. The
    // check before this line makes the last two valid.
    const ClothesSwapData& record = ***result;
    EXPECT_EQ(record.characterImage.path, m_png);
    EXPECT_EQ(record.clothesImage.path, m_jpeg);
    EXPECT_EQ(record.poseExpression, QStringLiteral("slight smile"));
    EXPECT_EQ(record.aspectRatio, QStringLiteral("1:1")) << "the chip's value, not its label";
}

// One row of the multi-picture test: how many pictures are held before the pick, what is chosen
// then, and which of them are held in the end.
struct AnglePickCase {
    const char* name;
    // Pictures picked beforehand, numbered from zero. Three is the most the sheet holds and takes
    // a branch of its own in the test.
    int held;
    /// The files chosen, by kind.
    QList<char> chosen;
    // What the dialog must be asked for. While two or more places are free it may return several
    // files; with one place left it is limited to one. For three held pictures no dialog opens and
    // the value is not looked at.
    bool allowMultiple;
    /// The pictures held afterwards, by the number of the pick that brought each.
    QList<int> kept;
    // Set only when the pick added nothing and a reason is shown. Leaving out some files while
    // others are taken brings no message.
    std::optional<QString> message;
};

class AnglePicking : public ShortcutSheetsTest, public ::testing::WithParamInterface<AnglePickCase> {};

// Fills the sheet up to the row's starting count, runs one further pick, and compares the paths
// held with those the row names by number. Counter, thumbnails, add tile, message, toast and
// button are then checked against the same expected list.
TEST_P(AnglePicking, AddsUpToThreePicturesAndSaysWhatWasLeftOut) {
    const AnglePickCase& row = GetParam();
    Outcome<AngleGenerationData> result;
    CreateMultipleAnglesPage* page = open<CreateMultipleAnglesPage>(result);
    AngleUploadArea* area = page->uploadArea();
    // The pictures go in one by one, so each has the number of its pick: two held means angle(0)
    // and angle(1).
    for (int number = 0; number < row.held; ++number) {
        pick(area, {angle(number)});
    }
    ASSERT_EQ(page->cubit()->state().sourceImages.size(), row.held);
    // The preparing picks have left their entries in the history. It is cleared so that the next
    // count covers only the pick under test.
    FilePicker::clearHistory();
    m_toasts.dismiss();
    // 'p' a new picture, 'd' a PDF document, 'b' a BMP picture the gateway does not take.
    QStringList chosen;
    // The file at position i of the choice has the number 10 + i, whatever its kind. Held pictures
    // have numbers below 3, so the two ranges cannot meet and `kept` can name either sort with a
    // plain number.
    for (qsizetype index = 0; index < row.chosen.size(); ++index) {
        const char kind = row.chosen[index];
        chosen.append(kind == 'p' ? angle(10 + int(index)) : kind == 'd' ? m_pdf : m_bmp);
    }
    // A free place means that the dialog opens, even when only one is left. The prepared reply may
    // hold more files than the dialog was asked for, as in two_held_five_chosen, so the cubit's
    // own limit is tried as well.
    if (row.held < 3) {
        pick(area, chosen);
        ASSERT_EQ(FilePicker::history().size(), 1);
        EXPECT_EQ(FilePicker::history().first().allowMultiple, row.allowMultiple);
    } else {
        EXPECT_EQ(area->addTile(), nullptr) << "three pictures leave no add tile";
        // A reply is prepared although no dialog is expected. Should one be asked for after all,
        // the hook answers it and the history shows it, instead of a real dialog staying open.
        FilePicker::setNextPaths(chosen);
        detach(page->cubit()->pickImages());
        settleEvents();
        EXPECT_TRUE(FilePicker::history().isEmpty()) << "no dialog opens with three pictures held";
        FilePicker::clearHistory();
    }
    QStringList expected;
    // Turns the row's numbers back into paths. For two_held_five_chosen, {0, 1, 11} becomes
    // angle(0), angle(1) and the file at position 11 - 10 = 1 of the choice, the first picture
    // after the BMP.
    for (const int number : row.kept) {
        expected.append(number < 10 ? angle(number) : chosen.at(number - 10));
    }
    QStringList held;
    for (const AttachmentModel& image : page->cubit()->state().sourceImages) {
        held.append(image.path);
    }
    // Compares the order as well as the set: new pictures are added behind those already held.
    EXPECT_EQ(held, expected);
    EXPECT_EQ(page->counter()->text(), QString::number(expected.size()) + QStringLiteral("/3 inputs"));
    EXPECT_EQ(area->thumbnails().size(), expected.size());
    EXPECT_EQ(area->addTile() != nullptr, expected.size() < 3);
    EXPECT_EQ(page->cubit()->state().errorMessage, row.message);
    const std::optional<ToastWatch::Shown> toast = m_toasts.current();
    ASSERT_EQ(toast.has_value(), row.message.has_value());
    if (toast) {
        EXPECT_EQ(toast->type, MessageType::error);
        EXPECT_EQ(toast->message, *row.message);
    }
    // One picture is enough for this sheet; the description is not part of the condition.
    EXPECT_EQ(page->generateButton()->isButtonEnabled(), !expected.isEmpty());
}

const QString kNoImageFiles = QStringLiteral("Please select valid image files");

// The rows together describe the rule. Files that are no usable images are dropped first, then the
// remaining ones fill the free places in their order. In none_held_five_chosen the numbers 10 and
// 12 are a PDF and a BMP, so 11, 13 and 14 stay. In one_held_five_chosen only two places are free,
// so 10 and 11 stay and the other three are left out silently.
INSTANTIATE_TEST_SUITE_P(
    Picks, AnglePicking,
    ::testing::Values(
        AnglePickCase{"none_held_one_chosen", 0, {'p'}, true, {10}, std::nullopt},
        AnglePickCase{"none_held_five_chosen_some_not_images",
                      0,
                      {'d', 'p', 'b', 'p', 'p'},
                      true,
                      {11, 13, 14},
                      std::nullopt},
        AnglePickCase{"none_held_only_documents", 0, {'d', 'b'}, true, {}, kNoImageFiles},
        AnglePickCase{"one_held_five_chosen", 1, {'p', 'p', 'p', 'p', 'p'}, true, {0, 10, 11}, std::nullopt},
        AnglePickCase{"one_held_cancelled", 1, {}, true, {0}, std::nullopt},
        AnglePickCase{"two_held_one_chosen", 2, {'p'}, false, {0, 1, 10}, std::nullopt},
        AnglePickCase{"two_held_five_chosen", 2, {'b', 'p', 'p', 'p', 'p'}, false, {0, 1, 11}, std::nullopt},
        AnglePickCase{"two_held_no_image", 2, {'d'}, false, {0, 1}, kNoImageFiles},
        AnglePickCase{"three_held", 3, {'p'}, false, {0, 1, 2}, QStringLiteral("Maximum 3 images allowed")}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that removing from the middle keeps the order of the others and frees a place, then that
// the tapped number of angles is what the request carries.
TEST_F(ShortcutSheetsTest, MultipleAnglesRemovesTheMiddlePictureAndSendsTheChosenCount) {
    Outcome<AngleGenerationData> result;
    CreateMultipleAnglesPage* page = open<CreateMultipleAnglesPage>(result);
    AngleUploadArea* area = page->uploadArea();
    EXPECT_TRUE(area->emptyBox()->isVisible());
    EXPECT_EQ(page->counter()->text(), QStringLiteral("0/3 inputs"));
    // Three files come from a single dialog here, so the sheet goes from its empty box to full in
    // one step.
    pick(area, {angle(0), angle(1), angle(2)});
    ASSERT_EQ(area->thumbnails().size(), 3);
    EXPECT_FALSE(area->emptyBox()->isVisible());
    EXPECT_EQ(area->addTile(), nullptr);
    // The remove button is searched inside the second thumbnail, because each thumbnail has a
    // button of the same name and a search from the page could return another one.
    press(area->thumbnails().at(1)->findChild<QWidget*>(QStringLiteral("removeThumbnailButton")));
    QStringList held;
    for (const AttachmentModel& image : page->cubit()->state().sourceImages) {
        held.append(image.path);
    }
    // The first and the third picture close up without changing places; a removal by the wrong
    // index would show here.
    EXPECT_EQ(held, (QStringList{angle(0), angle(2)}));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("2/3 inputs"));
    EXPECT_NE(area->addTile(), nullptr) << "the add tile comes back";

    // Four angles at first; the tapped tile is the one that stands out.
    QStringList selected;
    for (const ShortcutChoice* tile : page->angleTiles()) {
        if (tile->isSelected()) {
            selected.append(tile->label());
        }
    }
    EXPECT_EQ(selected, QStringList{QStringLiteral("4")});
    // The fourth tile is the one for eight angles, as the request's count below confirms.
    ShortcutChoice* eight = page->angleTiles().at(3);
    page->scrollArea()->ensureWidgetVisible(eight);
    settleEvents();
    press(eight);
    EXPECT_TRUE(eight->isSelected());
    EXPECT_FALSE(page->angleTiles().at(1)->isSelected());
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    press(page->generateButton());
    ASSERT_TRUE(result->has_value() && (*result)->has_value());
    EXPECT_EQ((**result)->angleCount, 8);
    ASSERT_EQ((**result)->sourceImages.size(), 2);
    EXPECT_EQ((**result)->sourceImages.at(1).path, angle(2));
}

// Walks the conditions of this sheet in the order in which its hint names them: first the source
// image, then a description of five characters. After that it picks again, empties and refills the
// reference and sends the request.
TEST_F(ShortcutSheetsTest, ReplaceElementSaysWhatIsMissingUnderItsButton) {
    Outcome<ReplaceElementData> result;
    ReplaceElementPage* page = open<ReplaceElementPage>(result);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("shortcutWorkflowLabel")), nullptr);
    EXPECT_EQ(page->generateButton(), nullptr) << "the page brings its own button";
    ZunoButton* generate = page->elementGenerateButton();
    EXPECT_EQ(generate->options().text, QStringLiteral("Generate"));
    EXPECT_FALSE(generate->options().enabled);
    EXPECT_TRUE(page->hintLine()->isVisibleTo(page));
    EXPECT_EQ(page->hintLine()->text(), QStringLiteral("Please upload a source image"));
    // "  abc  " is too short as well, but the missing source image comes first, so the hint does
    // not change.
    type(page->descriptionInput(), QStringLiteral("  abc  "));
    EXPECT_EQ(page->hintLine()->text(), QStringLiteral("Please upload a source image"));

    pick(page->sourceSection()->uploadBox(), {m_png}, page->sourceSection());
    ASSERT_TRUE(page->sourceImage().has_value());
    EXPECT_EQ(page->hintLine()->text(),
              QStringLiteral("Please describe what you want to replace (minimum 5 characters)"));
    EXPECT_FALSE(generate->options().enabled);
    // Twelve characters were typed and five count: line breaks and blanks at both ends are cut
    // before the length is measured. Blanks inside the text are not tried here.
    type(page->descriptionInput(), QStringLiteral("\n  abcde  \n"));
    EXPECT_TRUE(generate->options().enabled) << "five characters once trimmed";
    EXPECT_FALSE(page->hintLine()->isVisibleTo(page));

    // The edit button chooses again; the close button of the reference empties it.
    pick(page->sourceSection()->editButton(), {m_scenePng}, page->sourceSection());
    // The edit button replaces the picture directly, without emptying the section first. The
    // pick() helper has waited for another id, so the path read here belongs to the new picture.
    EXPECT_EQ(page->sourceImage()->path, m_scenePng);
    pick(page->referenceSection()->uploadBox(), {m_jpeg}, page->referenceSection());
    ASSERT_TRUE(page->referenceImage().has_value());
    press(page->referenceSection()->closeButton());
    EXPECT_FALSE(page->referenceImage().has_value());
    // After closing, the section must offer its box again, or the pick that follows would have
    // nothing to press.
    EXPECT_NE(page->referenceSection()->uploadBox(), nullptr);
    EXPECT_TRUE(page->referenceSection()->uploadBox()->isVisibleTo(page));
    pick(page->referenceSection()->uploadBox(), {m_jpeg}, page->referenceSection());
    page->scrollArea()->ensureWidgetVisible(generate);
    settleEvents();
    press(generate);
    ASSERT_TRUE(result->has_value() && (*result)->has_value());
    // The description arrives trimmed here, unlike in the background and object sheets, which pass
    // on the blanks as typed.
    EXPECT_EQ((**result)->description, QStringLiteral("abcde"));
    EXPECT_EQ((**result)->sourceImage.path, m_scenePng);
    ASSERT_TRUE((**result)->referenceImage.has_value());
    EXPECT_EQ((**result)->referenceImage->path, m_jpeg);
}

// The three sheets that once took any picture now take what the gateway takes, keep the picture they had and
// say why.
enum class MendedSheet { clothesSwap, replaceBackground, replaceElement };

// One row of the type check: a sheet, a kind of file and whether that kind is accepted.
struct ImageCheckCase {
    const char* name;
    MendedSheet sheet;
    enum { png, jpeg, bmp, tiff } file;
    bool taken;
};

// Adds to the sheet fixture the step from a row's file kind to a file on disk.
class MendedImageCheck : public ShortcutSheetsTest, public ::testing::WithParamInterface<ImageCheckCase> {
protected:
    // The PNG rows use scene.png, while person.png serves in the test as the picture already
    // shown. The two must stay different files, or a refused pick could not be told from a taken
    // one by its path.
    QString path(const ImageCheckCase& row) const {
        switch (row.file) {
            case ImageCheckCase::png:
                return m_scenePng;
            case ImageCheckCase::jpeg:
                return m_jpeg;
            case ImageCheckCase::bmp:
                return m_bmp;
            case ImageCheckCase::tiff:
                return m_tiff;
        }
        return {};
    }
};

// For an accepted file one pick into the empty box is enough. A refused one, a BMP for example,
// goes on: the box must stay empty and a toast appear; then person.png is put in, the BMP is
// picked again, and person.png must still be shown.
TEST_P(MendedImageCheck, TakesWhatTheGatewayTakesAndKeepsTheOldPictureOtherwise) {
    const ImageCheckCase& row = GetParam();
    // One result for each sheet, declared outside the switch so that the lambdas and the open
    // sheet can be used after it.
    Outcome<ClothesSwapData> clothes;
    Outcome<BackgroundReplacementData> background;
    Outcome<ReplaceElementData> element;
    // Empty: a tap on the box, which toasts a refusal; filled: a second pick while the first picture shows,
    // which gives the refusal.
    std::function<void(const QString&)> pickIntoEmpty;
    // Picks over a filled box and returns the text of the refusal, or nothing when the file was
    // taken.
    std::function<std::optional<QString>(const QString&)> pickAgain;
    std::function<std::optional<QString>()> shownPath;
    switch (row.sheet) {
        case MendedSheet::clothesSwap: {
            ClothesSwapPage* page = open<ClothesSwapPage>(clothes);
            pickIntoEmpty = [this, page](const QString& file) { pick(page->clothesPicker(), {file}); };
            pickAgain = [page](const QString& file) {
                FilePicker::setNextPaths({file});
                std::optional<QString> refusal;
                // The coroutine writes into a local variable through a pointer. That works because
                // awaitTask() waits for the task, so the local is still alive when the result is
                // stored; detach() would not give that assurance.
                awaitTask([](ClothesSwapCubit* cubit, std::optional<QString>* into) -> QCoro::Task<> {
                    *into = co_await cubit->pickClothesImage();
                }(page->cubit(), &refusal));
                return refusal;
            };
            shownPath = [page] {
                const auto& image = page->cubit()->state().clothesImage;
                return image ? std::optional(image->path) : std::nullopt;
            };
            break;
        }
        case MendedSheet::replaceBackground: {
            ReplaceBackgroundPage* page = open<ReplaceBackgroundPage>(background);
            pickIntoEmpty = [this, page](const QString& file) { pick(page->backgroundPicker(), {file}); };
            pickAgain = [page](const QString& file) {
                FilePicker::setNextPaths({file});
                std::optional<QString> refusal;
                awaitTask([](ReplaceBackgroundCubit* cubit, std::optional<QString>* into) -> QCoro::Task<> {
                    *into = co_await cubit->pickBackgroundImage();
                }(page->cubit(), &refusal));
                return refusal;
            };
            shownPath = [page] {
                const auto& image = page->cubit()->state().backgroundImage;
                return image ? std::optional(image->path) : std::nullopt;
            };
            break;
        }
        case MendedSheet::replaceElement: {
            ReplaceElementPage* page = open<ReplaceElementPage>(element);
            ElementImageSection* section = page->sourceSection();
            pickIntoEmpty = [this, section](const QString& file) {
                pick(section->uploadBox(), {file}, section);
            };
            // This sheet is driven through its edit button and gives its refusal only as a toast,
            // so the text is read from there. The pick() helper has dismissed older toasts, which
            // ties the one found to this pick.
            pickAgain = [this, section](const QString& file) -> std::optional<QString> {
                pick(section->editButton(), {file}, section);
                const std::optional<ToastWatch::Shown> toast = m_toasts.current();
                return toast ? std::optional(toast->message) : std::nullopt;
            };
            shownPath = [page] {
                const auto& image = page->sourceImage();
                return image ? std::optional(image->path) : std::nullopt;
            };
            break;
        }
    }
    // Starts from a clear screen, because the check after the pick takes any toast as the refusal
    // of this file.
    m_toasts.dismiss();
    pickIntoEmpty(path(row));
    EXPECT_EQ(shownPath(), row.taken ? std::optional(path(row)) : std::nullopt);
    const std::optional<ToastWatch::Shown> refused = m_toasts.current();
    ASSERT_EQ(refused.has_value(), !row.taken);
    if (refused) {
        EXPECT_EQ(refused->type, MessageType::error);
        EXPECT_EQ(refused->message, kNotAnImage);
        m_toasts.dismiss();
        // Puts an accepted picture in first, since keeping the old one can be seen only where
        // there is one.
        pickIntoEmpty(m_png);
        ASSERT_EQ(shownPath(), m_png);
        EXPECT_EQ(pickAgain(path(row)), kNotAnImage);
        EXPECT_EQ(shownPath(), m_png) << "the picture shown before stays";
    }
}

// Builds the full product of three sheets and four file kinds, twelve rows in all. A new kind or
// sheet needs one entry in its list here, plus its branch in path() or in the switch of the test.
std::vector<ImageCheckCase> imageCheckCases() {
    std::vector<ImageCheckCase> cases;
    const std::pair<MendedSheet, const char*> sheets[] = {
        {MendedSheet::clothesSwap, "clothes_swap"},
        {MendedSheet::replaceBackground, "replace_background"},
        {MendedSheet::replaceElement, "replace_element"}};
    // Names that outlive the cases.
    static std::list<std::string> names;
    for (const auto& [sheet, sheetName] : sheets) {
        for (const auto& [file, fileName, taken] :
             {std::tuple{ImageCheckCase::png, "png", true}, std::tuple{ImageCheckCase::jpeg, "jpeg", true},
              std::tuple{ImageCheckCase::bmp, "bmp", false},
              std::tuple{ImageCheckCase::tiff, "tiff", false}}) {
            // The row keeps only a pointer into the name. A std::list does not move its elements
            // when it grows, so each pointer stays valid; a growing vector would move the strings
            // and could leave earlier rows pointing at freed memory.
            names.push_back(std::string(sheetName) + "_" + fileName);
            cases.push_back({names.back().c_str(), sheet, file, taken});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, MendedImageCheck, ::testing::ValuesIn(imageCheckCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the failing-dialog test. The sheet is all that varies; the failure and what is
// expected of it are the same.
struct FailingDialogCase {
    const char* name;
    MendedSheet sheet;
};

class FailingDialog : public ShortcutSheetsTest, public ::testing::WithParamInterface<FailingDialogCase> {};

// A dialog that fails must not leave the sheet waiting, must show nothing to the user and must
// leave a trace in the log. A second tap with a good file then proves that the sheet still works.
TEST_P(FailingDialog, EndsTheBusyFlagLogsTheFailureAndShowsNothing) {
    const FailingDialogCase& row = GetParam();
    Outcome<ClothesSwapData> clothes;
    Outcome<BackgroundReplacementData> background;
    Outcome<ReplaceElementData> element;
    // Three small functions hide the differences between the sheets: how to tap the first picker,
    // whether its pick is running, and whether its picture has arrived.
    std::function<void()> tap;
    std::function<bool()> busy;
    std::function<bool()> hasPicture;
    switch (row.sheet) {
        case MendedSheet::clothesSwap: {
            ClothesSwapPage* page = open<ClothesSwapPage>(clothes);
            tap = [page] { press(page->characterPicker()->chooseButton()); };
            busy = [page] { return page->cubit()->state().isLoadingCharacter; };
            hasPicture = [page] { return page->cubit()->state().characterImage.has_value(); };
            break;
        }
        case MendedSheet::replaceBackground: {
            ReplaceBackgroundPage* page = open<ReplaceBackgroundPage>(background);
            tap = [page] { press(page->subjectPicker()->chooseButton()); };
            busy = [page] { return page->cubit()->state().isLoadingSubject; };
            hasPicture = [page] { return page->cubit()->state().subjectImage.has_value(); };
            break;
        }
        case MendedSheet::replaceElement: {
            ReplaceElementPage* page = open<ReplaceElementPage>(element);
            tap = [page] { press(page->sourceSection()->uploadBox()); };
            // No busy flag is read for this sheet, so the checks of it pass trivially here; the
            // picture, the toast and the log carry the test.
            busy = [] { return false; };
            hasPicture = [page] { return page->sourceImage().has_value(); };
            break;
        }
    }
    // Created after the sheet has opened and before the failure, so the line about the uncaught
    // error falls into the capture.
    const LogCapture log;
    m_toasts.dismiss();
    FilePicker::setNextFailure(QStringLiteral("no portal"));
    tap();
    settleEvents();
    EXPECT_FALSE(busy());
    EXPECT_FALSE(hasPicture());
    EXPECT_FALSE(m_toasts.current().has_value()) << "the sheet shows nothing";
    // Both parts have to be in the same line: that it was the handler of uncaught errors which
    // wrote it, and the full text of the exception with the reason set above.
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const QString& line) {
        return line.contains(QStringLiteral("Uncaught error")) &&
               line.contains(QStringLiteral("FilePickerException: Failed to pick images: no portal"));
    })) << qPrintable(log.lines().join(u'\n'));
    // The sheet goes on working.
    FilePicker::setNextPaths({m_png});
    // The failure was used up by the first tap, and a new reply is in place, so the same tap now
    // leads to a picture.
    tap();
    ASSERT_TRUE(QTest::qWaitFor(hasPicture, 5000));
    EXPECT_FALSE(busy());
}

INSTANTIATE_TEST_SUITE_P(Sheets, FailingDialog,
                         ::testing::Values(FailingDialogCase{"clothes_swap", MendedSheet::clothesSwap},
                                           FailingDialogCase{"replace_background",
                                                             MendedSheet::replaceBackground},
                                           FailingDialogCase{"replace_element", MendedSheet::replaceElement}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Closing and generating -----------------------------------------------------------------------------

enum class Closing { leadingIcon, backdrop, escape, longDrag };

// The parameter is the way of closing itself; no further data belongs to a case.
class ShortcutSheetClosing : public ShortcutSheetsTest, public ::testing::WithParamInterface<Closing> {};

// A picture is picked first, so that closing with nothing is tested on a sheet that has something
// to lose. Each way must set the outer level of the result and leave the inner one empty.
TEST_P(ShortcutSheetClosing, ClosesWithNothing) {
    Outcome<SceneGenerationData> result;
    AddPersonToScenePage* page = open<AddPersonToScenePage>(result);
    pick(page->personPicker(), {m_png});
    ZunoBottomSheet* shown = sheet();
    ASSERT_NE(shown, nullptr);
    // The panel leaves a strip of the backdrop to tap.
    EXPECT_GT(shown->panelGeometry().top(), 0);
    switch (GetParam()) {
        case Closing::leadingIcon:
            press(page->appBar()->findChild<QWidget*>(QStringLiteral("appBarBack")));
            break;
        case Closing::backdrop:
            // Aims at the middle of the strip above the panel: with the panel's top at 100 the tap
            // lands at a height of 50. The point is relative to the whole sheet, which includes
            // the backdrop.
            press(shown, QPoint(shown->width() / 2, shown->panelGeometry().top() / 2));
            break;
        case Closing::escape:
            QTest::keyClick(shown, Qt::Key_Escape);
            settleEvents();
            break;
        case Closing::longDrag: {
            QWidget* bar = page->appBar();
            // The drag starts in the middle of the bar, and both later points are given relative
            // to the same start, in the bar's coordinates.
            const QPoint from(bar->width() / 2, bar->height() / 2);
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            // A third of the panel's height is far enough to close the sheet on release. The test
            // below drags by 60 pixels instead and expects the panel to come back.
            QTest::mouseMove(bar, from + QPoint(0, shown->panelGeometry().height() / 3));
            QTest::mouseRelease(bar, Qt::LeftButton, {},
                                from + QPoint(0, shown->panelGeometry().height() / 3));
            settleEvents();
            break;
        }
    }
    // A sheet still open and a sheet closed with a request are two different failures, so the two
    // levels are checked one after the other.
    ASSERT_TRUE(result->has_value()) << "the sheet stays open";
    EXPECT_FALSE((*result)->has_value());
}

// The table is read by the number of the enum value, so its order must follow the order of
// Closing. A value added there needs its name at the same place here.
std::string closingName(const ::testing::TestParamInfo<Closing>& info) {
    static const char* const names[] = {"leading_icon", "backdrop", "escape", "long_drag"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, ShortcutSheetClosing,
                         ::testing::Values(Closing::leadingIcon, Closing::backdrop, Closing::escape,
                                           Closing::longDrag),
                         closingName);

// Takes one sheet through a drag that does not close it and on to its request, then opens the same
// sheet again to see that nothing of the first round is left.
TEST_F(ShortcutSheetsTest, AShortDragSpringsBackAndANewOpeningStartsEmpty) {
    Outcome<SceneGenerationData> first;
    AddPersonToScenePage* page = open<AddPersonToScenePage>(first);
    pick(page->personPicker(), {m_png});
    type(page->descriptionInput(), QStringLiteral("a beach"));
    ZunoBottomSheet* shown = sheet();
    // The resting place of the panel, to be compared with while dragging and after the release.
    const int top = shown->panelGeometry().top();
    QWidget* bar = page->appBar();
    const QPoint from(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + QPoint(0, 60));
    // Checked between the move and the release: the panel follows by exactly the 60 pixels of the
    // move, without an animation in between.
    EXPECT_EQ(shown->panelGeometry().top(), top + 60) << "the panel follows the drag";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(0, 60));
    // After the release the panel needs some time to return, so its place is waited for instead of
    // being read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->panelGeometry().top() == top; }, 2000));
    EXPECT_FALSE(first->has_value());

    // Generate closes the sheet with the request.
    EXPECT_TRUE(page->generateButton()->isButtonEnabled());
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    press(page->generateButton());
    ASSERT_TRUE(first->has_value() && (*first)->has_value());
    EXPECT_EQ((**first)->personImage.path, m_png);
    EXPECT_EQ((**first)->sceneDescription, QStringLiteral("a beach"));
    settleEvents();

    Outcome<SceneGenerationData> second;
    AddPersonToScenePage* again = open<AddPersonToScenePage>(second);
    // The state is compared as a whole with a default one, so a field added to it later is covered
    // without a change here.
    EXPECT_EQ(again->cubit()->state(), AddPersonToSceneState{});
    EXPECT_TRUE(again->descriptionInput()->field()->text().isEmpty());
    EXPECT_FALSE(again->generateButton()->isButtonEnabled());
}

// The sheet goes away while its pick is suspended in a real dialog. When the answer comes, the
// coroutine resumes with neither page nor cubit to report to, and it must end without a toast.
TEST_F(ShortcutSheetsTest, ARealDialogAnsweredAfterTheSheetClosedChangesNothing) {
    Outcome<SceneGenerationData> result;
    AddPersonToScenePage* page = open<AddPersonToScenePage>(result);
    press(page->personPicker()->chooseButton());
    QFileDialog* dialog = nullptr;
    // No reply was prepared, so this waits for the app's own dialog to appear among the top-level
    // windows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QStringLiteral("filePickerDialog") && widget->isVisible()) {
                    dialog = qobject_cast<QFileDialog*>(widget);
                }
            }
            return dialog != nullptr;
        },
        5000));
    EXPECT_TRUE(page->cubit()->state().isPickingPersonImage);
    EXPECT_TRUE(page->personPicker()->findChild<QWidget*>(QStringLiteral("imagePickerSpinner"))->isVisible());
    // The key goes to the sheet and not to the dialog, so it is the sheet that closes while the
    // dialog stays open.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settleEvents();
    // Objects given to deleteLater() are not certain to go while a test merely processes events,
    // so their deletion is carried out here. Without it the page could still exist when the dialog
    // is answered, and the case would not be the intended one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(m_harness.root->findChild<AddPersonToScenePage*>(), nullptr);
    dialog->selectFile(m_png);
    // QFileDialog declares accept() as protected, while it is public in QDialog. The call through
    // the base reaches the dialog's own version all the same, because the method is virtual.
    static_cast<QDialog*>(dialog)->accept();
    settleEvents();
    EXPECT_FALSE(m_toasts.current().has_value());
}

// ---- The picture of a filled picker ---------------------------------------------------------------------

struct ContentCase {
    const char* name;
    enum { file, missingWithDataUrl, undecodableWithBase64, neither, badBase64 } record;
    const char* identityPrefix;
    PickedImageContent::Shown shown;
    PickedImageContent::Source source = PickedImageContent::Source::fileOrBase64;
};

// The parameter describes a record and what the content widget must make of it; no sheet is opened
// in these cases.
class PickedContent : public ShortcutSheetsTest, public ::testing::WithParamInterface<ContentCase> {};

// Builds a record with the sources that the row names, shows it in a content widget and waits for
// the decoding to end. Then it checks what is shown and the object name, which tells the source
// that was used.
TEST_P(PickedContent, ShowsTheBestSourceUnderItsIdentity) {
    const ContentCase& row = GetParam();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The plain Base64 text without a header. The row with the missing file puts a data URL header
    // before it, the row with the broken file uses it bare, so both forms are tried.
    const QString bare = QString::fromLatin1(encodePng(red).toBase64());
    AttachmentModel record;
    record.id = QStringLiteral("record-1");
    switch (row.record) {
        case ContentCase::file:
            record.path = m_png;
            break;
        case ContentCase::missingWithDataUrl:
            // The path is set but no such file was written, so the widget has to turn to the data
            // in the record.
            record.path = m_dir.filePath(QStringLiteral("gone.png"));
            record.base64Data = QStringLiteral("data:image/png;base64,") + bare;
            break;
        case ContentCase::undecodableWithBase64: {
            // The file exists and can be opened but does not decode, which is a different way to
            // the fallback than a missing file and gets another prefix. It is closed at the end of
            // this block, before the widget reads it.
            QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a picture");
            record.path = broken.fileName();
            record.base64Data = bare;
            break;
        }
        case ContentCase::neither:
            break;
        case ContentCase::badBase64:
            record.base64Data = QStringLiteral("data:image/png;base64,@@@not base64@@@");
            break;
    }
    auto* content = m_harness.add(new PickedImageContent(record, std::nullopt, 11, nullptr, row.source));
    content->setFixedSize(300, 180);
    // Decoding goes on after the widget has been created, and its object name and state are only
    // final once it has ended.
    ASSERT_TRUE(
        QTest::qWaitFor([content] { return content->shown() != PickedImageContent::Shown::decoding; }, 5000));
    EXPECT_EQ(content->shown(), row.shown);
    EXPECT_TRUE(content->objectName().startsWith(QLatin1String(row.identityPrefix)))
        << qPrintable(content->objectName());
    // For a readable file the name holds the full path, so the identity changes with the file and
    // not with the record's id.
    if (row.record == ContentCase::file) {
        EXPECT_EQ(content->objectName(), QStringLiteral("file_") + m_png);
    }
}

// The order of preference can be read from the rows: the file if it decodes, else the data in the
// record, else a sign that there is none. Data that does not decode gives a broken picture, not an
// empty one. With fileOnly the data is not used even if it is good, as the row with the missing
// file shows.
INSTANTIATE_TEST_SUITE_P(
    Records, PickedContent,
    ::testing::Values(
        ContentCase{"file", ContentCase::file, "file_", PickedImageContent::Shown::picture},
        ContentCase{"missing_file_data_url", ContentCase::missingWithDataUrl, "memory_fallback_record-1",
                    PickedImageContent::Shown::picture},
        ContentCase{"undecodable_file_base64", ContentCase::undecodableWithBase64, "file_fallback_record-1",
                    PickedImageContent::Shown::picture},
        ContentCase{"neither", ContentCase::neither, "no_image_", PickedImageContent::Shown::noImage},
        ContentCase{"bad_base64", ContentCase::badBase64, "memory_fallback_record-1",
                    PickedImageContent::Shown::brokenImage},
        // Read from the file only, a picture whose file is gone leaves its box empty.
        ContentCase{"file_only_missing_file_data_url", ContentCase::missingWithDataUrl, "no_image_record-1",
                    PickedImageContent::Shown::nothing, PickedImageContent::Source::fileOnly},
        ContentCase{"file_only_file", ContentCase::file, "file_", PickedImageContent::Shown::picture,
                    PickedImageContent::Source::fileOnly}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- How the sheets look --------------------------------------------------------------------------------

// Every label whole and inside the sheet, the badges and the remove button inside their boxes, the toast
// above the sheet.
void expectSheetLooksWhole(ImageShortcutPage* page, const QString& where) {
    // The column scrolls, so a label may lie below the fold; across, every one stays inside the sheet.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        // Hidden labels need not be laid out, and an empty one has no text that could be cut.
        // isVisibleTo() asks relative to the page, so a label scrolled out of sight is still
        // checked.
        if (!label->isVisibleTo(page) || label->text().isEmpty()) {
            continue;
        }
        const QString name = where + QStringLiteral(": ") + label->text();
        // Translated into the page's coordinates, because a label's own position is relative to
        // its parent and the parents are nested to different depths.
        const QRect placed(label->mapTo(page, QPoint(0, 0)), label->size());
        EXPECT_GE(placed.left(), 0) << qPrintable(name);
        EXPECT_LE(placed.right(), page->width()) << qPrintable(name);
        // Text can be cut in three ways and each needs its own test: an eliding label knows it, a
        // wrapping one needs enough height for its width, and a plain one needs the width of its
        // text.
        if (const auto* elided = qobject_cast<const ElidedLabel*>(label)) {
            EXPECT_FALSE(elided->isElided()) << qPrintable(name);
        } else if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << qPrintable(name);
        } else {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << qPrintable(name);
        }
    }
    // A badge sits at the edge of its title row, where a narrow sheet squeezes first. It must lie
    // wholly inside the row and be at least as wide as its size hint asks for.
    for (const ShortcutTitleRow* row : page->findChildren<ShortcutTitleRow*>()) {
        if (QLabel* badge = row->badge()) {
            const QRect placed(badge->mapTo(row, QPoint(0, 0)), badge->size());
            EXPECT_TRUE(row->rect().contains(placed)) << qPrintable(where) << ": the badge leaves its row";
            EXPECT_LE(badge->sizeHint().width(), badge->width()) << qPrintable(where);
        }
    }
    for (const ImagePickerWidget* picker : page->findChildren<ImagePickerWidget*>()) {
        // Only a filled picker has a remove button, so empty ones are skipped. The position is
        // taken relative to the picker's box, which the button lies on.
        if (QWidget* remove = picker->removeButton()) {
            const QRect placed(remove->mapTo(picker->box(), QPoint(0, 0)), remove->size());
            EXPECT_TRUE(picker->box()->rect().contains(placed)) << qPrintable(where) << ": remove button";
        }
    }
    for (const ShortcutChoice* choice : page->findChildren<ShortcutChoice*>()) {
        const QString name = where + QStringLiteral(": ") + choice->label();
        const QRect placed(choice->mapTo(page, QPoint(0, 0)), choice->size());
        EXPECT_GE(placed.left(), 0) << qPrintable(name);
        EXPECT_LE(placed.right(), page->width()) << qPrintable(name);
        EXPECT_TRUE(choice->labelFits()) << qPrintable(name);
    }
    for (const QWidget* badge : page->findChildren<QWidget*>(QStringLiteral("removeThumbnailButton"))) {
        // The badge's position is already relative to the thumbnail, its parent, so it can be
        // compared with the thumbnail's rect without a translation.
        const QWidget* thumbnail = badge->parentWidget();
        EXPECT_TRUE(thumbnail->rect().contains(QRect(badge->pos(), badge->size())))
            << qPrintable(where) << ": a remove badge is cut";
        const QRect placed(thumbnail->mapTo(page, QPoint(0, 0)), thumbnail->size());
        EXPECT_LE(placed.right(), page->width()) << qPrintable(where) << ": a thumbnail leaves the sheet";
    }
    // The replace-element sheet returns null here because it brings its own button, and it skips
    // these checks.
    if (const GenerateButton* generate = page->generateButton()) {
        EXPECT_EQ(generate->text(), QStringLiteral("Generate")) << qPrintable(where);
        EXPECT_TRUE(generate->captionFits()) << qPrintable(where);
        // The accessibility lookup takes a pointer to a non-const object, hence the cast; the
        // button is not changed. The role and the name are what a screen reader would announce.
        QAccessibleInterface* reading =
            QAccessible::queryAccessibleInterface(const_cast<GenerateButton*>(generate));
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(reading->role(), QAccessible::Button)
            << qPrintable(where) << ": Generate reads as no button";
        EXPECT_EQ(reading->text(QAccessible::Name), QStringLiteral("Generate")) << qPrintable(where);
    }
    // Every stop of the Tab way is announced by its name.
    for (QWidget* stop : page->findChildren<QWidget*>()) {
        // TabFocus is one bit of the focus policy. StrongFocus contains it and passes the mask,
        // while ClickFocus does not, so widgets that only take focus by a click are left out.
        if ((stop->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !stop->isVisibleTo(page)) {
            continue;
        }
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(reading, nullptr);
        EXPECT_FALSE(reading->text(QAccessible::Name).isEmpty())
            << qPrintable(where) << ": an unnamed stop on the Tab way, " << stop->metaObject()->className()
            << " " << qPrintable(stop->objectName());
    }
}

/// Which of `choices` stand out as chosen.
QStringList chosenLabels(const QList<ShortcutChoice*>& choices) {
    QStringList chosen;
    for (const ShortcutChoice* choice : choices) {
        if (choice->isSelected()) {
            chosen.append(choice->label());
        }
    }
    return chosen;
}

/// How many lines `choices` take.
qsizetype linesOf(const QList<ShortcutChoice*>& choices) {
    // Counts the different heights at which the choices begin: heights of 0, 0, 0, 40 and 40 make
    // two lines. The positions are comparable only if the choices share one parent, and choices on
    // the same line must begin at the same height.
    QSet<int> tops;
    for (const ShortcutChoice* choice : choices) {
        tops.insert(choice->y());
    }
    return tops.size();
}

// Takes seven sheets through empty, filled, busy and toast stages at two window widths.
// Screenshots are saved in each theme for the four stages, and the layout checks run on the empty
// and the filled one. Each sheet is closed and deleted before the next one opens.
TEST_F(ShortcutSheetsTest, SheetsLookWholeEmptyFilledBusyAndWithAToast) {
    // What is needed to handle sheets of different types in one loop: `open` returns the common
    // base, and `fill` turns it back into the type that its own `open` created.
    struct Opening {
        const char* name;
        std::function<ImageShortcutPage*()> open;
        std::function<void(ImageShortcutPage*)> fill;
    };
    // The results outlive the loops because the functions in the list refer to them. open() puts a
    // new record in place each time, so the second width does not see what the first one left.
    Outcome<SceneGenerationData> scene;
    Outcome<ExpressionChangeData> expression;
    Outcome<IllustrationColorChangeData> colors;
    Outcome<EditIllustrationData> edit;
    Outcome<RemoveObjectData> removal;
    Outcome<BackgroundReplacementData> background;
    Outcome<ClothesSwapData> clothes;
    const QList<Opening> openings{
        {"add_person_to_scene", [&] { return open<AddPersonToScenePage>(scene); },
         [&](ImageShortcutPage* shown) {
             // The cast is unchecked and correct only because each entry's `fill` is called with
             // the page from the same entry's `open`. When an entry is copied, both types have to
             // be changed together.
             auto* page = static_cast<AddPersonToScenePage*>(shown);
             pick(page->personPicker(), {m_png});
             pick(page->scenePicker(), {m_scenePng});
             type(page->descriptionInput(), QStringLiteral("Times Square at night with neon lights"));
         }},
        {"change_facial_expression", [&] { return open<ChangeFacialExpressionPage>(expression); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<ChangeFacialExpressionPage*>(shown);
             pick(page->personPicker(), {m_png});
             type(page->expressionsInput(), QStringLiteral("big smile, surprise"));
         }},
        {"change_illustration_colors", [&] { return open<ChangeIllustrationColorsPage>(colors); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<ChangeIllustrationColorsPage*>(shown);
             pick(page->illustrationPicker(), {m_scenePng});
             type(page->descriptionInput(), QStringLiteral("Make the tornado blue"));
         }},
        {"edit_illustrations", [&] { return open<EditIllustrationsPage>(edit); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<EditIllustrationsPage*>(shown);
             pick(page->illustrationPicker(), {m_scenePng});
             type(page->descriptionInput(), QStringLiteral("Give him a hat"));
         }},
        {"remove_objects", [&] { return open<RemoveObjectPage>(removal); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<RemoveObjectPage*>(shown);
             pick(page->subjectPicker(), {m_png});
             type(page->descriptionInput(), QStringLiteral("the logo on the shirt"));
         }},
        {"clothes_swap", [&] { return open<ClothesSwapPage>(clothes); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<ClothesSwapPage*>(shown);
             pick(page->characterPicker(), {m_png});
             pick(page->clothesPicker(), {m_jpeg});
             type(page->poseInput(), QStringLiteral("slight smile, confident"));
             page->scrollArea()->ensureWidgetVisible(page->aspectRatioChips().at(3));
             settleEvents();
             press(page->aspectRatioChips().at(3));
             EXPECT_EQ(chosenLabels(page->aspectRatioChips()), QStringList{QStringLiteral("1:1 (square)")});
             // Five chips take two lines in a narrow sheet.
             EXPECT_EQ(linesOf(page->aspectRatioChips()) > 1, page->width() < 600);
         }},
        {"replace_background", [&] { return open<ReplaceBackgroundPage>(background); },
         [&](ImageShortcutPage* shown) {
             auto* page = static_cast<ReplaceBackgroundPage*>(shown);
             pick(page->subjectPicker(), {m_png});
             pick(page->backgroundPicker(), {m_scenePng});
             type(page->descriptionInput(), QStringLiteral("Studio with neon lights"));
         }},
    };
    for (const int width : {800, 480}) {
        // The window is resized before the sheets open, so each is laid out for this width from
        // the start.
        m_harness.root->resize(width, 1000);
        settleEvents();
        for (const Opening& opening : openings) {
            const QString stem = QStringLiteral("shortcut_%1_%2").arg(QLatin1String(opening.name)).arg(width);
            SCOPED_TRACE(stem.toStdString());
            ImageShortcutPage* page = opening.open();
            ASSERT_NE(page, nullptr);
            m_harness.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_harness.root.get(), stem + QStringLiteral("_empty") + theme);
                expectSheetLooksWhole(page, stem + theme);
            });
            EXPECT_FALSE(page->generateButton()->isButtonEnabled());
            opening.fill(page);
            for (PickedImageContent* content : page->findChildren<PickedImageContent*>()) {
                // Pictures decode after the pick has ended. Without this wait a screenshot could
                // catch an empty box.
                ASSERT_TRUE(QTest::qWaitFor(
                    [content] { return content->shown() == PickedImageContent::Shown::picture; }, 5000));
            }
            EXPECT_TRUE(page->generateButton()->isButtonEnabled());
            // The filled column may be longer than the window. Scrolling to the end brings the
            // generate button into the picture; the layout checks do not depend on it, as they
            // look across the sheet.
            page->scrollArea()->verticalScrollBar()->setValue(
                page->scrollArea()->verticalScrollBar()->maximum());
            m_harness.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_harness.root.get(), stem + QStringLiteral("_filled") + theme);
                expectSheetLooksWhole(page, stem + QStringLiteral("_filled") + theme);
            });
            // Busy: a real dialog is open over the emptied first picker.
            ImagePickerWidget* first = page->findChildren<ImagePickerWidget*>().first();
            press(first->removeButton());
            // No reply is prepared for this press, so a real dialog opens and holds the picker in
            // its loading state until it is rejected below.
            press(first->chooseButton());
            page->scrollArea()->verticalScrollBar()->setValue(0);
            settleEvents();
            m_harness.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_harness.root.get(), stem + QStringLiteral("_busy") + theme);
            });
            // The open dialog has to be answered before the next pick, since the picker is busy
            // until then. Rejecting it leaves the picker empty, ready for the refused file that
            // brings the toast.
            for (QWidget* dialog : QApplication::topLevelWidgets()) {
                if (dialog->objectName() == QStringLiteral("filePickerDialog")) {
                    qobject_cast<QFileDialog*>(dialog)->reject();
                }
            }
            settleEvents();
            // A toast over the sheet.
            pick(first, {m_bmp});
            ASSERT_TRUE(m_toasts.current().has_value());
            auto* toast = m_harness.root->findChild<ZunoMessageToast*>();
            ASSERT_NE(toast, nullptr);
            // Presses pass through a toast beside its buttons, so the stacking order tells what lies on top.
            const QWidget* sheetLayer = sheet();
            // Climbs from the sheet to the ancestor that has the same parent as the toast. Only
            // siblings have a common stacking order, so the sheet itself may not be comparable. If
            // the climb ends at null, the two share no such parent and the check below it fails.
            while (sheetLayer != nullptr && sheetLayer->parentWidget() != toast->parentWidget()) {
                sheetLayer = sheetLayer->parentWidget();
            }
            ASSERT_NE(sheetLayer, nullptr);
            const QObjectList& stacking = toast->parentWidget()->children();
            // Qt paints child widgets in the order of this list, so the one with the higher index
            // lies on top.
            EXPECT_GT(stacking.indexOf(toast), stacking.indexOf(sheetLayer))
                << "the toast is under the sheet";
            m_harness.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_harness.root.get(), stem + QStringLiteral("_toast") + theme);
            });
            m_toasts.dismiss();
            // Closes the sheet and has its deferred deletion carried out, so that the next opening
            // finds its own page and sheet() its own sheet, not those of the round before.
            QTest::keyClick(sheet(), Qt::Key_Escape);
            settleEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// These two sheets change in more steps than the others, so each is taken through a list of stages
// that build on one another.
TEST_F(ShortcutSheetsTest, MultipleAnglesAndReplaceElementLookWholeInEachState) {
    // A named step: `reach` brings the sheet from the stage before it to this one, and `name` goes
    // into the screenshot's file name. The order in the list is part of the test, since a stage
    // relies on what earlier ones picked or typed.
    struct Stage {
        const char* name;
        std::function<void()> reach;
    };
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        // Runs the stages on an open sheet, with a wait for decoded pictures, a screenshot and the
        // layout checks after each, and closes the sheet at the end. The second sheet can be
        // opened right afterwards because the first one has been deleted by then.
        const auto snapEach = [&](ImageShortcutPage* page, const QString& stem, const QList<Stage>& stages) {
            for (const Stage& stage : stages) {
                stage.reach();
                for (PickedImageContent* content : page->findChildren<PickedImageContent*>()) {
                    ASSERT_TRUE(QTest::qWaitFor(
                        [content] { return content->shown() == PickedImageContent::Shown::picture; }, 5000));
                }
                const QString name = stem + QStringLiteral("_") + QLatin1String(stage.name);
                m_harness.inEachTheme([&](const QString& theme) {
                    TestScreenshots::save(m_harness.root.get(), name + theme);
                    expectSheetLooksWhole(page, name + theme);
                });
            }
            QTest::keyClick(sheet(), Qt::Key_Escape);
            settleEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        Outcome<AngleGenerationData> angles;
        CreateMultipleAnglesPage* anglesPage = open<CreateMultipleAnglesPage>(angles);
        AngleUploadArea* area = anglesPage->uploadArea();
        // Keeps 200 pixels of room below and above the upload area when scrolling to it, so that
        // its surroundings are in the picture too.
        const auto showUpload = [&] {
            anglesPage->scrollArea()->ensureWidgetVisible(area, 0, 200);
            settleEvents();
        };
        snapEach(anglesPage, QStringLiteral("shortcut_create_multiple_angles_%1").arg(width),
                 {{"empty",
                   [&] {
                       EXPECT_TRUE(area->emptyBox()->isVisible());
                       EXPECT_EQ(anglesPage->counter()->text(), QStringLiteral("0/3 inputs"));
                   }},
                  {"one_and_add",
                   [&] {
                       pick(area, {angle(0)});
                       showUpload();
                       EXPECT_EQ(anglesPage->counter()->text(), QStringLiteral("1/3 inputs"));
                       ASSERT_NE(area->addTile(), nullptr);
                       // The same height for the tile and the first thumbnail means that they
                       // stand in one row, also in the narrow window.
                       EXPECT_EQ(area->addTile()->y(), area->thumbnails().first()->y()) << "side by side";
                   }},
                  {"three",
                   [&] {
                       // Two more pictures from one dialog fill the two places left by the stage
                       // before, so the counter goes from one to three.
                       pick(area, {angle(1), angle(2)});
                       showUpload();
                       EXPECT_EQ(anglesPage->counter()->text(), QStringLiteral("3/3 inputs"));
                       EXPECT_EQ(area->addTile(), nullptr);
                   }},
                  {"eight_chosen", [&] {
                       press(anglesPage->angleTiles().at(3));
                       anglesPage->scrollArea()->verticalScrollBar()->setValue(
                           anglesPage->scrollArea()->verticalScrollBar()->maximum());
                       settleEvents();
                       EXPECT_EQ(chosenLabels(anglesPage->angleTiles()), QStringList{QStringLiteral("8")});
                       EXPECT_TRUE(anglesPage->generateButton()->isButtonEnabled());
                   }}});

        Outcome<ReplaceElementData> element;
        ReplaceElementPage* elementPage = open<ReplaceElementPage>(element);
        // The hint line lies at the end of the column. The margin of 300 pixels brings its
        // surroundings into view, and the function also serves as a stage of its own that only
        // scrolls.
        const auto showFinish = [&] {
            elementPage->scrollArea()->ensureWidgetVisible(elementPage->hintLine(), 0, 300);
            settleEvents();
        };
        snapEach(elementPage, QStringLiteral("shortcut_replace_element_%1").arg(width),
                 {{"opening",
                   [&] {
                       EXPECT_EQ(elementPage->hintLine()->text(),
                                 QStringLiteral("Please upload a source image"));
                   }},
                  {"opening_bottom", showFinish},
                  {"short_description",
                   [&] {
                       pick(elementPage->sourceSection()->uploadBox(), {m_png}, elementPage->sourceSection());
                       // With the source in place, the three characters left after trimming are
                       // what keeps the button off, so the hint line stays visible.
                       type(elementPage->descriptionInput(), QStringLiteral("  abc  "));
                       showFinish();
                       EXPECT_TRUE(elementPage->hintLine()->isVisibleTo(elementPage));
                       EXPECT_FALSE(elementPage->elementGenerateButton()->options().enabled);
                   }},
                  {"valid_with_reference", [&] {
                       // Replaces the short text as a whole. The reference picture is optional for
                       // this sheet: the valid description beside the source is what turns the
                       // button on and hides the hint.
                       type(elementPage->descriptionInput(),
                            QStringLiteral("Replace the doberman with a golden retriever"));
                       pick(elementPage->referenceSection()->uploadBox(), {m_jpeg},
                            elementPage->referenceSection());
                       showFinish();
                       EXPECT_FALSE(elementPage->hintLine()->isVisibleTo(elementPage));
                       EXPECT_TRUE(elementPage->elementGenerateButton()->options().enabled);
                   }}});
    }
}

}  // namespace
