/*
 * Runs the attachment holder through picking, dropping, pasting, removing and clearing, and checks
 * the names, message, failure kind and error count it leaves. Simple sequences are rows of a
 * table, each run by one parameterised test on a fresh harness; the separate tests after it cover
 * overlapping tasks, the pasted file itself, closing and the voice overlay. Pickers get their
 * answer from a list queued beforehand, or show a dialog that the test rejects. HOME, the
 * clipboard and the picker history belong to the whole process, so the harness resets them on both
 * sides of a test and two harnesses must not live at once.
 */
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "core/services/file_picker.h"
#include "core/services/file_validation_service.h"
#include "core/services/native_voice_service.h"
#include "core/services/permission_service.h"
#include "core/state/cubit_scope.h"
#include "data/services/file_picker_service.h"
#include "features/voice/widgets/voice_overlay.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_host.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A holder over the real services, a temporary home whose Pictures folder holds the screenshots, the
// application's clipboard and a fake clock for the screenshots' age.
class AttachmentHarness {
public:
    // The old HOME is read in the initialiser list, before the body overwrites it. The temporary
    // folder is an earlier member, so it already exists by then.
    AttachmentHarness() : m_savedHome(qgetenv("HOME")) {
        qputenv("HOME", home.path().toLocal8Bit());
        QDir().mkpath(screenshots());
        FilePicker::clearHistory();
        QGuiApplication::clipboard()->clear();
        // The picker service and the holder share the one fake clock that writeScreenshot() also
        // uses, so file ages and pasted file names can be predicted exactly.
        cubit = std::make_shared<FileAttachmentCubit>(
            std::make_shared<FilePickerService>(FilePickerServiceOptions{cache(), 41'943'040, &clock}),
            std::make_shared<FileValidationService>(), std::make_shared<PermissionService>(), &clock);
    }
    // A test that stops at a failed assertion may leave a file dialog open. Rejecting it and
    // settling the events lets the waiting pick finish while the members are still alive.
    ~AttachmentHarness() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                dialog->reject();
            }
        }
        settleEvents();
        QGuiApplication::clipboard()->clear();
        FilePicker::clearHistory();
        qputenv("HOME", m_savedHome);
    }

    QString cache() const { return home.filePath(QStringLiteral("cache")); }
    QString screenshots() const { return home.filePath(QStringLiteral("Pictures/Screenshots")); }

    // Returns the full path. The file is closed as the function returns, so the caller finds the
    // bytes on disk; empty bytes give a file of length zero, which several rows rely on.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A real PNG in the screenshot folder, last modified `ageSeconds` before the fake clock's now.
    QString writeScreenshot(const QString& name, qint64 ageSeconds) {
        // The content is PNG whatever the name's suffix. A negative age puts the modification time
        // in the future: -120 gives two minutes after the clock's now.
        const QString path = screenshots() + u'/' + name;
        EXPECT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(path, "PNG"));
        QFile file(path);
        // Setting the time needs an open file, and opening it with WriteOnly alone would truncate
        // the picture just saved.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(clock.now().toDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return path;
    }
    // Offers files and, if given, an image in one clipboard entry. The paths need not exist, which
    // lets a test offer a file that is gone.
    void copyToClipboard(const QStringList& paths, const QImage& image = {}) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        data->setUrls(urls);
        if (!image.isNull()) {
            data->setImageData(image);
        }
        // The clipboard takes ownership of the data object.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Finds the dialog among the application's top-level windows. One that is closed but not yet
    // deleted is passed over, and null means no picker is showing.
    QDialog* openPicker() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    QStringList names() const {
        QStringList result;
        for (const AttachmentModel& attachment : cubit->state().attachments) {
            result.append(attachment.name);
        }
        return result;
    }
    // Counts the entries under "errors" in the state's details; missing details or a missing key
    // both count as zero.
    qsizetype errorCount() const {
        const QVariantMap details = cubit->state().errorDetails.value_or(QVariantMap());
        return details.value(QStringLiteral("errors")).toList().size();
    }

    // Members are destroyed in reverse order, so the holder's reference goes before the clock it
    // points to, and the folder is deleted last.
    QTemporaryDir home;
    FakeClock clock{Timestamp::fromDateTime(QDateTime::currentDateTimeUtc())};
    std::shared_ptr<FileAttachmentCubit> cubit;

private:
    QByteArray m_savedHome;
};

// Files written with these same bytes count as duplicates of each other, whatever their names.
const QByteArray kTextBytes = "plain notes";

// One sequence and the state expected after it. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores. An empty optional message means
// that no message is set, which differs from an empty string.
struct SequenceRow {
    const char* name;
    std::function<void(AttachmentHarness&)> run;
    QStringList names;
    std::optional<QString> errorMessage;
    FileAttachmentErrorType errorType;
    qsizetype errorCount;
};

// What each sequence of operations leaves in the state; the busy flags end cleared in every row.
const SequenceRow kSequenceRows[] = {
    {"cancelled_file_picker_says_nothing",
     [](AttachmentHarness& h) {
         // An empty queued answer stands for a cancelled dialog, so no window opens and the task
         // can finish.
         FilePicker::setNextPaths({});
         awaitTask(h.cubit->pickFiles());
     },
     {},
     std::nullopt,
     FileAttachmentErrorType::none,
     0},
    {"cancelled_image_picker_says_no_images",
     [](AttachmentHarness& h) {
         // The same empty answer as in the row above, but picking images does report it, with the
         // failure kind still none.
         FilePicker::setNextPaths({});
         awaitTask(h.cubit->pickImages());
     },
     {},
     QStringLiteral("No images selected"),
     FileAttachmentErrorType::none,
     0},
    {"picked_empty_file_reports_why_it_was_skipped",
     [](AttachmentHarness& h) {
         // This file goes through the picker and gets a message about size; the next row hands an
         // empty file straight to processSelectedFiles() and gets "File is empty".
         FilePicker::setNextPaths({h.writeFile(QStringLiteral("empty.txt"), {})});
         awaitTask(h.cubit->pickFiles());
     },
     {},
     QStringLiteral("File size 0 B exceeds maximum limit of 50.0 MB"),
     FileAttachmentErrorType::validation,
     1},
    {"mixed_batch_keeps_the_good_file",
     [](AttachmentHarness& h) {
         const QString good = h.writeFile(QStringLiteral("notes.txt"), kTextBytes);
         const QString empty = h.writeFile(QStringLiteral("empty.txt"), {});
         // A bad file does not sink its batch: the good one is attached, while the message and the
         // single error describe the other.
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(good), QFileInfo(empty)}));
     },
     {QStringLiteral("notes.txt")},
     QStringLiteral("File is empty"),
     FileAttachmentErrorType::validation,
     1},
    {"wrong_signature_is_a_validation_failure",
     [](AttachmentHarness& h) {
         // The name says PNG but the bytes start like a GIF, so only a check that reads the
         // content can refuse it.
         const QString fake = h.writeFile(QStringLiteral("fake.png"), "GIF89a-not-a-png");
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(fake)}));
     },
     {},
     QStringLiteral("File does not appear to be a valid PNG image"),
     FileAttachmentErrorType::validation,
     1},
    {"same_content_under_another_name_is_a_duplicate",
     [](AttachmentHarness& h) {
         const QString first = h.writeFile(QStringLiteral("a.txt"), kTextBytes);
         const QString copy = h.writeFile(QStringLiteral("b.txt"), kTextBytes);
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(first)}));
         // Both files of the second batch are refused: b.txt has the same bytes as the attached
         // a.txt, and a.txt is already there. That makes two errors and still one attachment.
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(copy), QFileInfo(first)}));
     },
     {QStringLiteral("a.txt")},
     QStringLiteral("File \"a.txt\" is already attached"),
     FileAttachmentErrorType::duplicate,
     2},
    {"a_removed_file_can_come_back",
     [](AttachmentHarness& h) {
         const QString first = h.writeFile(QStringLiteral("a.txt"), kTextBytes);
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(first)}));
         // The id is generated, so it is read from the state. Removal must also drop the file from
         // the duplicate check, or adding it again would fail.
         h.cubit->removeAttachment(h.cubit->state().attachments.first().id);
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(first)}));
     },
     {QStringLiteral("a.txt")},
     std::nullopt,
     FileAttachmentErrorType::none,
     0},
    {"unknown_id_leaves_the_list",
     [](AttachmentHarness& h) {
         awaitTask(
             h.cubit->processSelectedFiles({QFileInfo(h.writeFile(QStringLiteral("a.txt"), kTextBytes))}));
         // The miss is reported by message alone: the list stays as it was and the failure kind
         // remains none.
         h.cubit->removeAttachment(QStringLiteral("no-such-id"));
     },
     {QStringLiteral("a.txt")},
     QStringLiteral("Attachment not found"),
     FileAttachmentErrorType::none,
     0},
    {"clear_on_empty_keeps_the_last_message",
     [](AttachmentHarness& h) {
         FilePicker::setNextPaths({});
         awaitTask(h.cubit->pickImages());
         // With nothing to clear, the call leaves the message from the cancelled image picker in
         // place.
         h.cubit->clearAttachments();
     },
     {},
     QStringLiteral("No images selected"),
     FileAttachmentErrorType::none,
     0},
    {"clear_empties_the_list_and_keeps_the_failure_kind",
     [](AttachmentHarness& h) {
         const QString good = h.writeFile(QStringLiteral("notes.txt"), kTextBytes);
         const QString empty = h.writeFile(QStringLiteral("empty.txt"), {});
         awaitTask(h.cubit->processSelectedFiles({QFileInfo(good), QFileInfo(empty)}));
         // The list held notes.txt, so this clear does act: names and message go, while the
         // failure kind and the one recorded error stay.
         h.cubit->clearAttachments();
     },
     {},
     std::nullopt,
     FileAttachmentErrorType::validation,
     1},
    {"paste_takes_clipboard_files_first",
     [](AttachmentHarness& h) {
         h.writeScreenshot(QStringLiteral("Screenshot.png"), 5);
         const QString file = h.writeFile(QStringLiteral("notes.txt"), kTextBytes);
         // All three sources are on offer here: files, an image and a five-second-old screenshot.
         // Only the existing file is taken, and the missing gone.txt is skipped without an error.
         h.copyToClipboard({h.home.filePath(QStringLiteral("gone.txt")), file},
                           QImage(4, 4, QImage::Format_RGB32));
         EXPECT_TRUE(awaitTask(h.cubit->pasteFiles()));
     },
     {QStringLiteral("notes.txt")},
     std::nullopt,
     FileAttachmentErrorType::none,
     0},
    {"paste_of_a_fresh_screenshot_with_an_empty_clipboard",
     [](AttachmentHarness& h) {
         // The clipboard is empty since the harness was built, so paste turns to the screenshot
         // folder, where the newer of the two files wins.
         h.writeScreenshot(QStringLiteral("older.png"), 30);
         h.writeScreenshot(QStringLiteral("Screenshot from today.png"), 2);
         EXPECT_TRUE(awaitTask(h.cubit->pasteFiles()));
     },
     {QStringLiteral("Screenshot from today.png")},
     std::nullopt,
     FileAttachmentErrorType::none,
     0},
    {"paste_finds_nothing_when_the_screenshot_is_61_seconds_old",
     [](AttachmentHarness& h) {
         // The age is measured against the fake clock, so a slow test run cannot shift it.
         h.writeScreenshot(QStringLiteral("stale.png"), 61);
         EXPECT_FALSE(awaitTask(h.cubit->pasteFiles()));
     },
     {},
     QStringLiteral("No files or images found in clipboard"),
     FileAttachmentErrorType::fileAccess,
     0},
    {"paste_looks_at_the_ten_newest_pictures_only",
     [](AttachmentHarness& h) {
         h.writeScreenshot(QStringLiteral("fresh.png"), 0);
         for (int n = 0; n < 10; ++n) {
             // The ages run from -120 to -129, so these ten files are all newer than fresh.png and
             // push it to eleventh place. None of the ten is accepted either, so the paste finds
             // nothing.
             h.writeScreenshot(QStringLiteral("future_%1.jpg").arg(n), -120 - n);  // clock skew
         }
         EXPECT_FALSE(awaitTask(h.cubit->pasteFiles()));
     },
     {},
     QStringLiteral("No files or images found in clipboard"),
     FileAttachmentErrorType::fileAccess,
     0},
};

class FileAttachmentSequences : public ::testing::TestWithParam<SequenceRow> {};

// Uses expectations rather than assertions, so a failing row shows all its differences at once.
TEST_P(FileAttachmentSequences, endInTheExpectedState) {
    AttachmentHarness h;
    GetParam().run(h);
    const FileAttachmentState& state = h.cubit->state();
    EXPECT_EQ(h.names(), GetParam().names);
    EXPECT_EQ(state.errorMessage, GetParam().errorMessage);
    EXPECT_EQ(state.errorType, GetParam().errorType);
    EXPECT_EQ(h.errorCount(), GetParam().errorCount);
    EXPECT_FALSE(state.isPickingFiles);
    EXPECT_FALSE(state.isPickingImages);
    EXPECT_FALSE(state.permissionStatus) << "the desktop grants file access without asking";
}

// Names each case after its row instead of its index, so a failure or a test filter points to the
// sequence.
INSTANTIATE_TEST_SUITE_P(Rows, FileAttachmentSequences, ::testing::ValuesIn(kSequenceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileAttachmentCubitTest, aPastedImageBecomesAPrivatePngThatPassesTheChecks) {
    AttachmentHarness h;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The only listed file is missing, so paste falls through to the image. The fresh screenshot
    // written next would also qualify, which shows that the clipboard's image comes before the
    // folder.
    h.copyToClipboard({h.home.filePath(QStringLiteral("gone.png"))}, picture);
    h.writeScreenshot(QStringLiteral("Screenshot.png"), 1);
    EXPECT_TRUE(awaitTask(h.cubit->pasteFiles()));

    ASSERT_EQ(h.cubit->state().attachments.size(), 1);
    const AttachmentModel pasted = h.cubit->state().attachments.first();
    // The name carries milliseconds while the clock counts microseconds, so 1234567 would become
    // 1234.
    const qint64 ms = h.clock.now().microsecondsSinceEpoch() / 1000;
    EXPECT_EQ(pasted.name, QStringLiteral("clipboard_image_%1.png").arg(ms));
    EXPECT_EQ(pasted.mimeType, QStringLiteral("image/png"));
    const QString folder = FilePickerService::pastedImagesDirectory(h.cache());
    EXPECT_EQ(QFileInfo(pasted.path).absolutePath(), folder);
    const QFileDevice::Permissions access = QFileInfo(folder).permissions();
    EXPECT_TRUE(access.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(access & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << "only the user reaches pasted pictures";
    // The size tells the sources apart: the pasted picture is 6 by 4, the screenshot 8 by 8.
    EXPECT_EQ(QImage(pasted.path).size(), QSize(6, 4));
    EXPECT_EQ(pasted.size, QFileInfo(pasted.path).size());
}

TEST(FileAttachmentCubitTest, aSecondPickerCannotOpenWhileOneIsShown) {
    AttachmentHarness h;
    const QString good = h.writeFile(QStringLiteral("notes.txt"), kTextBytes);
    // A drop starts, then the file dialog opens while the drop is still being checked.
    QCoro::Task<> drop = h.cubit->processSelectedFiles({QFileInfo(good)});
    // Tasks start running when called, so both are now under way without being awaited. No answer
    // was queued, so a real dialog opens and stays until it is rejected below.
    QCoro::Task<> pick = h.cubit->pickFiles();
    settleEvents();
    ASSERT_NE(h.openPicker(), nullptr);
    EXPECT_EQ(h.names(), QStringList{QStringLiteral("notes.txt")}) << "the drop has ended";
    EXPECT_TRUE(h.cubit->state().isPickingFiles) << "the drop leaves the picker's flag alone";

    // Both calls must return while the dialog is still up: picking images does nothing and pasting
    // answers false. The picker history then proves that only the first dialog was ever asked for.
    awaitTask(h.cubit->pickImages());
    EXPECT_FALSE(awaitTask(h.cubit->pasteFiles()));
    EXPECT_EQ(FilePicker::history().size(), 1) << "no second dialog";
    EXPECT_FALSE(h.cubit->state().isPickingImages);

    // The pick ends only once its dialog closes, so the rejection has to come before the await,
    // which would otherwise wait on a dialog nobody answers.
    h.openPicker()->reject();
    awaitTask(std::move(pick));
    awaitTask(std::move(drop));
    EXPECT_FALSE(h.cubit->state().isPickingFiles);
    EXPECT_EQ(h.names(), QStringList{QStringLiteral("notes.txt")});
}

TEST(FileAttachmentCubitTest, closingLeavesTheHolderWorking) {
    AttachmentHarness h;
    // Closing this holder does not end it: files can still be added afterwards and isClosed()
    // stays false.
    h.cubit->close();
    awaitTask(h.cubit->processSelectedFiles({QFileInfo(h.writeFile(QStringLiteral("a.txt"), kTextBytes))}));
    EXPECT_EQ(h.names(), QStringList{QStringLiteral("a.txt")});
    EXPECT_FALSE(h.cubit->isClosed());
}

TEST(FileAttachmentCubitTest, theVoiceOverlaysScreenshotBecomesAnAttachment) {
    AttachmentHarness h;
    ScriptedHost host;
    NativeVoiceService voice{host.app};
    QWidget root;
    (new CubitScope(&root))->provideAs<SelectedFilesTarget>(h.cubit);
    // The overlay is not handed the holder; it can reach it only through the scope on its parent,
    // so that scope is filled before the overlay is built.
    auto* overlay = new VoiceOverlay(
        voice, [](const QString&) {}, &root);
    ScriptedHost::settle();
    const QString screenshot = h.writeScreenshot(QStringLiteral("dictation.png"), 0);
    // The overlay does not wait for the holder, whose content check runs on a worker thread.
    QSignalSpy published(h.cubit.get(), &CubitBase::stateChanged);
    // Sent only after the signal spy is connected, so a state change that follows at once is not
    // missed.
    host.sendEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("screenshot")},
                               {QStringLiteral("path"), screenshot}});
    ScriptedHost::settle();
    // One state change may come before the attachment is in the list, so the list is checked again
    // after each signal. Five seconds without a signal end the loop, and the assertion below then
    // fails.
    while (h.cubit->state().attachments.isEmpty() && published.wait(5000)) {
    }
    ASSERT_EQ(h.cubit->state().attachments.size(), 1);
    // The attachment points at the screenshot file itself, whereas a pasted image gets a new file
    // in the cache.
    EXPECT_EQ(h.cubit->state().attachments.first().path, screenshot);
    EXPECT_EQ(h.cubit->state().attachments.first().mimeType, QStringLiteral("image/png"));
    // The overlay uses the voice service, so it is deleted, and what that leaves pending is
    // settled, while the service and host still exist.
    delete overlay;
    ScriptedHost::settle();
}

}  // namespace
