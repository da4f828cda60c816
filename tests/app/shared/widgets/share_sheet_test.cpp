/*
 * Checks that sharing a text or a file returns the picked target and carries out that target's
 * action and no other. The parameterised cases queue an answer in Sheets, run the share to its
 * end, then inspect the clipboard and a launcher that records the addresses it is asked to open.
 * The last test shows the real sheet and clicks a target, so its share must stay pending while the
 * test goes on. The clipboard and the Sheets history are shared by the process and are cleared
 * around the tests.
 */
#include "shared/widgets/share_sheet.h"

#include "shared/services/sheets.h"

#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/recording_url_launcher.h"
#include "support/settle_events.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using Target = ShareSheet::Target;

struct ShareCase {
    const char* name;
    // True shares a file path, false shares kSharedText.
    bool file;
    /// The sheet's answer through the Sheets hook; invalid for a dismissed sheet.
    QVariant answer;
    // Empty when the sheet is dismissed, and also when the answer names a target that this kind of
    // share does not offer.
    std::optional<Target> target;
};

void PrintTo(const ShareCase& row, std::ostream* out) {
    *out << row.name;
}

// The ampersand, line break and space all need escaping in a mailto address. A bare ampersand
// would end the body after "Check out this ".
const QString kSharedText = QStringLiteral("Check out this & that!\nhttps://example.org/a b.png");

// The sheet answered by the Sheets hook: the target comes back, and only its action ran.
class ShareSheetTargets : public ::testing::TestWithParam<ShareCase> {
protected:
    ShareSheetTargets() {
        EXPECT_TRUE(folder.isValid());
        // A copy left by an earlier case would otherwise fail the check that nothing was copied.
        QGuiApplication::clipboard()->clear();
    }
    // Each case expects exactly one history entry, so none may be left for the next.
    ~ShareSheetTargets() override { Sheets::clearHistory(); }

    KitHarness window;
    RecordingUrlLauncher launcher;
    QTemporaryDir folder;
};

TEST_P(ShareSheetTargets, SendTheTextOrFileWhereThePickedTargetSays) {
    const ShareCase& row = GetParam();
    // No file is written here; the checks compare addresses, not contents. The space in the name
    // makes the encoding matter.
    const QString path = folder.filePath(QStringLiteral("recipe picture.png"));
    // The answer must be queued before the share starts, as nobody clicks the sheet in these
    // cases.
    Sheets::setNextResult(row.answer);
    const std::optional<Target> target =
        awaitTask(row.file ? ShareSheet::shareFile(window.root.get(), path, &launcher)
                           : ShareSheet::shareText(window.root.get(), kSharedText, &launcher));
    EXPECT_EQ(target, row.target);
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().first().objectName, QStringLiteral("shareSheet"));

    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // An empty optional equals no target, so a dismissed share takes the last branch of both
    // checks below.
    const bool copied = row.target == Target::copy;
    if (copied && row.file) {
        EXPECT_EQ(clipboard->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        // File managers of the GNOME family read this format: the action on the first line, then
        // the encoded address, here ending in recipe%20picture.png.
        EXPECT_EQ(clipboard->data(QStringLiteral("x-special/gnome-copied-files")),
                  "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    } else if (copied) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kSharedText);
    } else {
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "nothing copied";
    }

    if (row.target == Target::mail) {
        ASSERT_EQ(launcher.opened.size(), 1);
        EXPECT_EQ(launcher.opened.first().scheme(), QStringLiteral("mailto"));
        // Full decoding turns escapes such as %26 and %0A back into characters, so the body can be
        // compared with the original text.
        EXPECT_EQ(
            QUrlQuery(launcher.opened.first()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
            kSharedText)
            << "the whole text, line break and ampersand included, is the body";
    } else if (row.target == Target::fileManager) {
        EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())}) << "the file's folder";
    } else {
        EXPECT_TRUE(launcher.opened.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShareSheetTargets,
    ::testing::Values(ShareCase{"textCopy", false, QStringLiteral("copy"), Target::copy},
                      ShareCase{"textMail", false, QStringLiteral("mail"), Target::mail},
                      ShareCase{"textDismissed", false, QVariant(), std::nullopt},
                      ShareCase{"textOfferedNoFileManager", false, QStringLiteral("fileManager"),
                                std::nullopt},
                      ShareCase{"fileCopy", true, QStringLiteral("copy"), Target::copy},
                      ShareCase{"fileManager", true, QStringLiteral("fileManager"), Target::fileManager},
                      ShareCase{"fileOfferedNoMail", true, QStringLiteral("mail"), std::nullopt},
                      ShareCase{"fileDismissed", true, QVariant(), std::nullopt}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// Stores the result before raising the flag, so a caller that sees done can read outcome. Both
// pointers are written after the await and must stay valid until then.
QCoro::Task<void> shareInto(QWidget* context, UrlLauncher* launcher, std::optional<Target>* outcome,
                            bool* done) {
    QCoro::Task<std::optional<Target>> sharing = ShareSheet::shareText(context, kSharedText, launcher);
    *outcome = co_await sharing;
    *done = true;
}

TEST(ShareSheetShown, OffersItsTwoTargetsAndAPressPicksOne) {
    KitHarness window({800, 600});
    RecordingUrlLauncher launcher;
    window.root->show();
    settleEvents();
    std::optional<Target> outcome;
    bool done = false;
    // Runs until the sheet waits for an answer, then returns here with the share still pending.
    // The task object is kept so that the coroutine can finish after the click.
    QCoro::Task<void> sharing = shareInto(window.root.get(), &launcher, &outcome, &done);
    settleEvents();
    auto* copy = window.root->findChild<QWidget*>(QStringLiteral("shareTarget_copy"));
    auto* mail = window.root->findChild<QWidget*>(QStringLiteral("shareTarget_mail"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(window.root->findChild<QWidget*>(QStringLiteral("shareTarget_fileManager")), nullptr);
    window.snap(QStringLiteral("share_sheet_text"));
    QTest::mouseClick(mail, Qt::LeftButton, {}, mail->rect().center());
    // Turns the event loop until the coroutine has resumed and ended, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(outcome, Target::mail);
    EXPECT_EQ(launcher.opened.size(), 1);
    Sheets::clearHistory();
}

}  // namespace
