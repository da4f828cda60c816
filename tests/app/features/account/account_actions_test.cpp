/*
 * Drives the account page as a user would, by typing and clicking, and checks what reaches the
 * backend, the toasts, the session and the current route. Each test builds its own world, with a
 * local backend whose faults can delay or fail a request, and a clock that the test moves by hand.
 * Faults and scripted dialog answers must be set before the click that uses them. Sheets and
 * dialogs may delete themselves once the work ends, so they are watched through QPointer. Two
 * flows are covered: editing the profile, and deleting the account from the confirmation to its
 * outcome.
 */
#include "features/account/page/account_page.h"

#include "features/account/cubit/account_cubit.h"
#include "features/account/widgets/account_deletion_progress_dialog.h"
#include "features/account/widgets/delete_account_dialog.h"
#include "features/account/widgets/edit_profile_sheet.h"
#include "features/auth/page/splash_screen.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/account/account_screens_world.h"
#include "support/task_outcome.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString kActionsAda = QString::fromLatin1(LocalBackend::kAdaId);

// Signs in, goes to the account page and waits until its data has loaded. Returns null when the
// page is not found, so callers assert on the result before using it.
AccountPage* openSignedInAccountPage(AccountScreensWorld& world) {
    world.start();
    world.signIn(kActionsAda);
    // The splash delay has to run out before the test goes to /account, so that the splash
    // screen's own timed step does not come after this navigation.
    world.advance(SplashScreen::kSignedInDelay);
    world.router->router().go(QStringLiteral("/account"));
    settleEvents();
    auto* page = world.find<AccountPage>(QStringLiteral("accountPage"));
    if (page) {
        AccountScreensWorld::waitFor(
            [page] { return page->accountCubit().state().status == AccountStatus::success; });
        settleEvents();
    }
    return page;
}

// Counts by prefix, so "/functions/v1/" covers every function while a longer prefix narrows the
// count to one. Repeated attempts count one by one.
int requestsStartingWith(const LocalBackend& backend, const QString& method, const QString& prefix) {
    int count = 0;
    for (const RecordedRequest& request : backend.requests()) {
        count += request.method == method && request.path.startsWith(prefix) ? 1 : 0;
    }
    return count;
}

// A picture the file dialog hands back, larger than the 800 × 800 a profile photo is scaled to fit.
QString writeProfilePicture(const QTemporaryDir& folder) {
    // Both sides exceed 800, and the 4:3 shape makes the width the limit: half of 1600 × 1200 is
    // 800 × 600, the size the test expects.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(QColor(0x3F, 0x7F, 0xBF));
    const QString path = folder.filePath(QStringLiteral("portrait.png"));
    picture.save(path);
    return path;
}

// Sends key events instead of setting the text, so the field reacts as it does to a user. An empty
// text only clears the field. A failed assertion here leaves this helper, not the calling test.
void typeInto(ZunoTextField* field, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(field->editor());
    ASSERT_NE(line, nullptr);
    line->clear();
    QTest::keyClicks(line, text);
}

// One save attempt and its outcome. An empty faultMethod means that the backend plays no fault,
// and an empty toastStart means that no toast may appear.
struct EditCase {
    const char* name;
    const char* typedName;
    bool newPhoto;
    // The fault the backend plays, on the method and path prefix given.
    const char* faultMethod;
    const char* faultPath;
    bool saved;
    const char* expectedName;
    const char* toastStart;
};

class EditProfile : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditProfile, SavesOrTellsWhyAndKeepsWhatWasTyped) {
    const EditCase& row = GetParam();
    AccountScreensWorld world;
    AccountPage* page = openSignedInAccountPage(world);
    ASSERT_NE(page, nullptr);
    const std::optional<QString> photoBefore = world.service->currentUser()->photoUrl;
    // Drops the requests made by signing in and loading the page, so the upload count below covers
    // the edit alone.
    world.backend.clearRequests();

    page->showEditProfileSheet();
    settleEvents();
    auto* sheet = world.find<EditProfileSheet>(QStringLiteral("editProfileSheet"));
    ASSERT_NE(sheet, nullptr);
    // A successful save deletes the sheet and would leave the raw pointer dangling. From the click
    // on, only this guarded pointer may be used, and it turns null when the sheet goes.
    QPointer<EditProfileSheet> open(sheet);
    typeInto(sheet->findChild<ZunoTextField*>(QStringLiteral("editProfileNameField")),
             QString::fromUtf8(row.typedName));
    // Declared outside the branch so that the folder and the picture in it last until the end of
    // the test; QTemporaryDir removes them when it is destroyed.
    QTemporaryDir folder;
    if (row.newPhoto) {
        FilePicker::setNextPaths({writeProfilePicture(folder)});
        awaitTask(sheet->pickImage());
        ASSERT_FALSE(sheet->pickedPhoto().isEmpty());
        const QImage sent = QImage::fromData(sheet->pickedPhoto(), "JPEG");
        EXPECT_EQ(sent.size(), QSize(800, 600)) << "scaled to fit 800 × 800, sent as JPEG";
        // The upload_fails row picks a photo as well; only one of the two takes the screenshot, so
        // the name is written by a single row.
        if (QLatin1String(row.name) == QLatin1String("new_photo")) {
            world.snapInBothThemes(QStringLiteral("account_edit_sheet_picked_photo"), [&] {
                EXPECT_TRUE(world.sheetPanelIsOpaque(ZunoBottomSheet::of(sheet)));
            });
        }
    }
    // Tests the first character, which is the terminating zero for an empty string. The fault is
    // set only now, after the page has loaded and the photo is picked, so it strikes the save
    // itself.
    if (*row.faultMethod) {
        world.backend.setFault(QString::fromLatin1(row.faultMethod), QString::fromLatin1(row.faultPath),
                               BackendFault{500});
    }
    QTest::mouseClick(sheet->findChild<ZunoButton*>(QStringLiteral("editProfileSaveButton")), Qt::LeftButton);
    // The uploads are tried three times, 2 s and 4 s apart on the clock.
    for (int step = 0; step < 10 && open && open->isSaving(); ++step) {
        // Replies arrive through the event loop and pauses end on the test clock, so each round
        // waits first and then moves the clock. The pauses of 2 s and 4 s take three steps of 2 s;
        // ten steps leave room to spare. The lambda checks the pointer before the sheet, because
        // the sheet may vanish during the wait.
        AccountScreensWorld::waitFor([&] { return !open || !open->isSaving(); });
        world.advance(2s);
    }
    settleEvents();

    EXPECT_EQ(open.isNull(), row.saved) << "a save closes the sheet; a failure leaves it open";
    // Surrounding blanks are trimmed before saving, so "  Ada King  " becomes "Ada King". After a
    // failure the old name must still be there.
    EXPECT_EQ(world.service->currentUser()->displayName, QString::fromUtf8(row.expectedName));
    const int uploads =
        requestsStartingWith(world.backend, QStringLiteral("POST"), QStringLiteral("/storage/v1/object/"));
    if (!row.newPhoto) {
        EXPECT_EQ(uploads, 0) << "without a new photo nothing is uploaded";
        EXPECT_EQ(world.service->currentUser()->photoUrl, photoBefore);
    } else if (row.saved) {
        ASSERT_TRUE(world.service->currentUser()->photoUrl.has_value());
        EXPECT_TRUE(world.service->currentUser()->photoUrl->contains(QStringLiteral("/profile_photos/")));
    }
    if (*row.toastStart) {
        // Stops the test unless there is exactly one toast, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(world.toastMessages().size(), 1);
        EXPECT_TRUE(world.toastMessages().first().startsWith(QString::fromUtf8(row.toastStart)))
            << world.toastMessages().first().toStdString();
        // The rows with a toast are those whose save fails, so the sheet is still open here and
        // must show the text as typed, untrimmed.
        EXPECT_EQ(open->findChild<ZunoTextField*>(QStringLiteral("editProfileNameField"))->text(),
                  QString::fromUtf8(row.typedName));
    } else {
        EXPECT_TRUE(world.toastMessages().isEmpty());
    }
}

// An empty name is accepted and saved. In upload_fails the name stays "Ada Lovelace" although a
// new one was typed: a failed upload must keep the name change from being saved as well.
INSTANTIATE_TEST_SUITE_P(
    Saves, EditProfile,
    ::testing::Values(EditCase{"no_new_photo", "  Ada King  ", false, "", "", true, "Ada King", ""},
                      EditCase{"new_photo", "Ada", true, "", "", true, "Ada", ""},
                      EditCase{"empty_name", "", false, "", "", true, "", ""},
                      EditCase{"upload_fails", "Ada King", true, "POST", "/storage/v1/object/", false,
                               "Ada Lovelace", "Failed to upload image: "},
                      EditCase{"update_fails", "Ada King", false, "PUT", "/auth/v1/user", false,
                               "Ada Lovelace", "Authentication service is temporarily unavailable."}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditProfileSheetLook, WhileSavingTheButtonIsBusyAndTakesNoPress) {
    AccountScreensWorld world;
    AccountPage* page = openSignedInAccountPage(world);
    ASSERT_NE(page, nullptr);
    // The delay holds the save open long enough to look at the busy state. Unlike the 500 used
    // elsewhere, a 0 here lets the save succeed, and the sheet closes at the end.
    world.backend.setFault(QStringLiteral("PUT"), QStringLiteral("/auth/v1/user"), BackendFault{0, 1500ms});
    page->showEditProfileSheet();
    settleEvents();
    auto* sheet = world.find<EditProfileSheet>(QStringLiteral("editProfileSheet"));
    ASSERT_NE(sheet, nullptr);
    QPointer<EditProfileSheet> open(sheet);
    auto* save = sheet->findChild<ZunoButton*>(QStringLiteral("editProfileSaveButton"));
    QTest::mouseClick(save, Qt::LeftButton);
    // The checks below must run while the answer is still outstanding. The button belongs to the
    // sheet, so it may not be touched after the wait that ends with the sheet gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_FALSE(save->options().enabled);
    EXPECT_TRUE(save->options().loading);
    TestScreenshots::save(world.root.get(), QStringLiteral("account_edit_sheet_saving"));
    AccountScreensWorld::waitFor([&] { return open.isNull(); });
    EXPECT_TRUE(open.isNull());
}

// A typed text with two separate outcomes. Empty text enables nothing but shows no error either,
// so the two flags are not opposites of each other.
struct ConfirmWordCase {
    const char* name;
    const char* typed;
    bool enabled;
    bool errorShown;
};

class DeleteConfirmWord : public ::testing::TestWithParam<ConfirmWordCase> {};

TEST_P(DeleteConfirmWord, OnlyTheWordEnablesTheDeletion) {
    const ConfirmWordCase& row = GetParam();
    AccountScreensWorld world;
    world.start();
    AccountPage* page = world.mountAccountPage();
    auto* dialog = new DeleteAccountDialog(page);
    // The task finishes only when the dialog is closed, so awaiting it here would block the test.
    // It is kept and awaited at the end, after finish().
    QCoro::Task<QString> shown = Dialogs::show(page, dialog);
    settleEvents();
    typeInto(dialog->confirmationField(), QString::fromUtf8(row.typed));
    settleEvents();
    // The same verdict is checked at three levels, the rule, the dialog and the button, so that a
    // button out of step with the rule is noticed.
    EXPECT_EQ(DeleteAccountDialog::confirms(QString::fromUtf8(row.typed)), row.enabled);
    EXPECT_EQ(dialog->canDelete(), row.enabled);
    EXPECT_EQ(
        dialog->actionButton(QString::fromLatin1(DeleteAccountDialog::kConfirmAction))->options().enabled,
        row.enabled);
    // isVisibleTo() asks whether the label would be visible if the dialog were shown, so the
    // result does not depend on the windows above it.
    EXPECT_EQ(dialog->inputError()->isVisibleTo(dialog), row.errorShown);
    const QLatin1String name(row.name);
    if (name == QLatin1String("empty") || name == QLatin1String("lower") ||
        name == QLatin1String("extra_mark")) {
        world.snapInBothThemes(QStringLiteral("account_delete_dialog_%1").arg(name), [&] {
            const QLabel* warning = dialog->findChild<QLabel*>(QStringLiteral("deleteAccountWarning"));
            // For a wrapped label, heightForWidth() gives the height that its text needs at the
            // present width; anything less cuts off lines.
            EXPECT_GE(warning->height(), warning->heightForWidth(warning->width())) << "the warning is cut";
        });
    }
    // Every row ends by cancelling, including those where the word was accepted, so no deletion is
    // started from this test.
    dialog->finish(QStringLiteral("cancel"));
    EXPECT_EQ(awaitTask(std::move(shown)), QStringLiteral("cancel"));
}

// The word is compared without regard to case or surrounding blanks, so " Delete " passes. Any
// other extra character, as in "DELETE!", refuses it and shows the error.
INSTANTIATE_TEST_SUITE_P(Words, DeleteConfirmWord,
                         ::testing::Values(ConfirmWordCase{"lower", "delete", true, false},
                                           ConfirmWordCase{"blanks_around", " Delete ", true, false},
                                           ConfirmWordCase{"upper", "DELETE", true, false},
                                           ConfirmWordCase{"extra_mark", "DELETE!", false, true},
                                           ConfirmWordCase{"empty", "", false, false}),
                         [](const ::testing::TestParamInfo<ConfirmWordCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AccountDeletion, CancellingTheConfirmationStartsNothing) {
    AccountScreensWorld world;
    AccountPage* page = openSignedInAccountPage(world);
    ASSERT_NE(page, nullptr);
    // The answer has to be waiting before the click, because the dialog is answered from it rather
    // than by a user.
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    QTest::mouseClick(page->findChild<ZunoButton*>(QStringLiteral("deleteAccountButton")), Qt::LeftButton);
    settleEvents();
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_FALSE(Dialogs::history().first().dismissible);
    // The prefix covers all functions, so the check fails on any function call, not just on the
    // deletion.
    EXPECT_EQ(requestsStartingWith(world.backend, QStringLiteral("POST"), QStringLiteral("/functions/v1/")),
              0);
    EXPECT_EQ(world.find<AccountDeletionProgressDialog>(QStringLiteral("accountDeletionProgressDialog")),
              nullptr);
    EXPECT_TRUE(world.auth->isAuthenticated());
}

TEST(AccountDeletion, ASuccessfulDeletionRunsOnceTellsItAndEndsOnTheSignInScreen) {
    AccountScreensWorld world;
    AccountPage* page = openSignedInAccountPage(world);
    ASSERT_NE(page, nullptr);
    // Holds the deletion back for a second, so that the progress dialog is still open when it is
    // looked up and drawn in both themes.
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account"),
                           BackendFault{0, 1000ms});
    Dialogs::setNextAnswer(QString::fromLatin1(DeleteAccountDialog::kConfirmAction));
    QTest::mouseClick(page->findChild<ZunoButton*>(QStringLiteral("deleteAccountButton")), Qt::LeftButton);
    settleEvents();
    auto* progress =
        world.find<AccountDeletionProgressDialog>(QStringLiteral("accountDeletionProgressDialog"));
    ASSERT_NE(progress, nullptr);
    QPointer<AccountDeletionProgressDialog> shown(progress);
    EXPECT_TRUE(progress->hasStarted());
    world.snapInBothThemes(QStringLiteral("account_deletion_progress"), [] {});

    // The deletion ends with the route at /splash. Waiting for that route, not for the dialog to
    // close, covers the whole chain from the answer to the navigation.
    AccountScreensWorld::waitFor([&] { return world.location() == QStringLiteral("/splash"); });
    settleEvents();
    EXPECT_TRUE(shown.isNull()) << "the outcome closes the progress dialog";
    EXPECT_EQ(requestsStartingWith(world.backend, QStringLiteral("POST"),
                                   QStringLiteral("/functions/v1/delete-account")),
              1)
        << "the deletion starts once, however often the dialog is drawn";
    EXPECT_EQ(world.toastMessages(),
              QStringList{QStringLiteral("Your account has been successfully deleted.")});
    EXPECT_EQ(world.location(), QStringLiteral("/splash"));
}

TEST(AccountDeletion, AFailedDeletionClosesTheDialogWithTheErrorAndKeepsTheSession) {
    AccountScreensWorld world;
    AccountPage* page = openSignedInAccountPage(world);
    ASSERT_NE(page, nullptr);
    world.backend.setFault(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account"),
                           BackendFault{500});
    Dialogs::setNextAnswer(QString::fromLatin1(DeleteAccountDialog::kConfirmAction));
    QTest::mouseClick(page->findChild<ZunoButton*>(QStringLiteral("deleteAccountButton")), Qt::LeftButton);
    settleEvents();
    // Taken into a guarded pointer at once, since the failing answer closes the dialog and deletes
    // it during the wait below.
    QPointer<AccountDeletionProgressDialog> shown(
        world.find<AccountDeletionProgressDialog>(QStringLiteral("accountDeletionProgressDialog")));
    ASSERT_FALSE(shown.isNull());
    AccountScreensWorld::waitFor([&] { return shown.isNull(); });
    settleEvents();
    EXPECT_TRUE(shown.isNull());
    ASSERT_EQ(world.toastMessages().size(), 1);
    // The toast must repeat the error held by the auth state. If that state held none, value_or()
    // would give an empty text, which would differ from any toast with words in it.
    EXPECT_EQ(world.toastMessages().first(), world.auth->state().errorMessage.value_or(QString()));
    EXPECT_TRUE(world.service->currentUser().has_value()) << "the session stays";
    EXPECT_EQ(world.location(), QStringLiteral("/account"));
}

TEST(AccountDeletion, AnEarlierErrorDoesNotKeepTheDeletionFromRunningAndEnding) {
    // The test keeps a share of the service so that it can read the number of delete calls after
    // the world has used it.
    auto scripted = std::make_shared<ScriptedSignInService>();
    scripted->signInResult =
        AuthResult::failure(QStringLiteral("Sign-in failed. Please try again."), AuthErrorType::unknown);
    AccountScreensWorld world(scripted);
    world.start();
    awaitTask(world.auth->signInWithGoogle());
    settleEvents();
    // This is the precondition of the test: without an error left over from the failed sign-in,
    // the rest would pass without proving anything.
    ASSERT_TRUE(world.auth->state().errorMessage.has_value()) << "the holder carries an earlier error";
    AccountPage* page = world.mountAccountPage();
    // Clears what the failed sign-in may have shown, so that the final list holds only the toast
    // of the deletion.
    world.toasts->dismissAll();

    // Called directly, which passes over the confirmation dialog, so no answer is scripted. The
    // events are settled twice so that the progress dialog can both open and close before the
    // checks.
    page->performAccountDeletion();
    settleEvents();
    settleEvents();
    EXPECT_EQ(scripted->deleteCalls, 1);
    EXPECT_EQ(world.find<AccountDeletionProgressDialog>(QStringLiteral("accountDeletionProgressDialog")),
              nullptr)
        << "the dialog closed on the outcome";
    EXPECT_EQ(world.toastMessages(),
              QStringList{QStringLiteral("Your account has been successfully deleted.")});
}

}  // namespace
