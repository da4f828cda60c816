// The community's invite link and share picture, with a recording launcher and answered share dialogs.

#include "shared/services/social_share_service.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/services/sheets.h"

#include "support/await_task.h"
#include "support/recording_url_launcher.h"

#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plays a desktop on which nothing can open the address.
class RefusingUrlLauncher final : public UrlLauncher {
public:
    // Records each attempt to open an address. A caller that respects the refusal leaves it empty.
    QList<QUrl> opened;
    QCoro::Task<bool> canLaunch(const QUrl&) override { co_return false; }
    // Reports success on purpose: a caller that ignored the answer of `canLaunch` would leave an
    // entry in the list and get a successful result, and so fail both checks.
    bool launch(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};

// Builds the configuration from an environment that holds at most the invite and from a file path
// that does not exist, so settings of the machine cannot leak in. The result replaces the current
// configuration for the whole process, so each invite test calls this first.
void configureInvite(const QString& invite) {
    QProcessEnvironment environment;
    if (!invite.isEmpty()) {
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kCommunityInviteUrl), invite);
    }
    AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
}

TEST(SocialShareService, OpensTheInviteInAnOutsideApplication) {
    configureInvite(QStringLiteral("https://discord.example/invite/quillox"));
    RecordingUrlLauncher launcher;
    // The service is a temporary, which lives until the end of the full expression. `awaitTask`
    // has returned by then, so the running task never outlasts it.
    const SocialShareResult result = awaitTask(SocialShareService(&launcher).openDiscordInvite());
    EXPECT_EQ(result, (SocialShareResult{.success = true, .platform = QStringLiteral("Discord")}));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://discord.example/invite/quillox"))});
    EXPECT_EQ(result.toString(),
              QStringLiteral("SocialShareResult(success: true, platform: Discord, error: null)"));
}

TEST(SocialShareService, AnInviteNothingCanOpenOrNoneSetIsNotOpened) {
    for (const QString& invite : {QStringLiteral("https://discord.example/invite/quillox"), QString()}) {
        configureInvite(invite);
        RefusingUrlLauncher refusing;
        RecordingUrlLauncher willing;
        // The cast gives both branches a common type, as the two launchers are siblings and
        // neither converts to the other. With no invite set the launcher is a willing one, so the
        // error can only come from the missing address.
        UrlLauncher& launcher = invite.isEmpty() ? static_cast<UrlLauncher&>(willing) : refusing;
        const SocialShareResult result = awaitTask(SocialShareService(&launcher).openDiscordInvite());
        EXPECT_EQ(result, (SocialShareResult{.platform = QStringLiteral("Discord"),
                                             .error = QStringLiteral("Cannot open Discord invite link.")}));
        EXPECT_TRUE(refusing.opened.isEmpty());
        EXPECT_TRUE(willing.opened.isEmpty());
    }
}

class SharePicture : public ::testing::Test {
protected:
    // The sheet history is shared by all tests in the process. It is cleared on both sides, so
    // that counts start from zero and nothing is left for later tests.
    SharePicture() { Sheets::clearHistory(); }
    ~SharePicture() override { Sheets::clearHistory(); }

    // Must match the file name the service writes, or the checks would look at the wrong file.
    QString sharedPath() const { return folder.filePath(QStringLiteral("quillox_share.png")); }

    QTemporaryDir folder;
    RecordingUrlLauncher launcher;
};

TEST_F(SharePicture, APickedTargetSucceedsAndTheFileIsOverwrittenEachTime) {
    SocialShareService service(&launcher, QString::fromLatin1(SocialShareService::kAssetPath), folder.path());
    QFile stale(sharedPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older picture that is longer than the new one, to show the file is replaced whole");
    stale.close();
    // The first round replaces the stale file and the second replaces the picture written by the
    // first. The sheet's answer is queued anew in each round.
    for (int round = 0; round < 2; ++round) {
        Sheets::setNextResult(QStringLiteral("fileManager"));
        const SocialShareResult result = awaitTask(service.shareToSocialMedia(nullptr));
        EXPECT_EQ(result, (SocialShareResult{.success = true, .platform = QStringLiteral("Social Media")}));
        QFile asset(QString::fromLatin1(SocialShareService::kAssetPath));
        ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
        QFile written(sharedPath());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), asset.readAll());
        // Loading gives a null image for data that cannot be decoded, so this shows that the bytes
        // are a real picture.
        EXPECT_FALSE(QImage(sharedPath()).isNull());
    }
    // Picking `fileManager` opens the folder and not the picture itself, once per round.
    EXPECT_EQ(launcher.opened,
              (QList<QUrl>{QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())}));
    ASSERT_EQ(Sheets::history().size(), 2);
    EXPECT_EQ(Sheets::history().first().objectName, QStringLiteral("shareSheet"));
}

TEST_F(SharePicture, ADismissedDialogIsACancelledShare) {
    // An invalid variant stands for a dialog closed without a choice, and the share then reports
    // an error though nothing broke.
    Sheets::setNextResult(QVariant());
    const SocialShareResult result = awaitTask(
        SocialShareService(&launcher, QString::fromLatin1(SocialShareService::kAssetPath), folder.path())
            .shareToSocialMedia(nullptr));
    EXPECT_EQ(result, (SocialShareResult{.platform = QStringLiteral("Social Media"),
                                         .error = QStringLiteral("Share was cancelled or failed")}));
}

TEST_F(SharePicture, AMissingAssetFailsWithTheLoadError) {
    const SocialShareResult result =
        awaitTask(SocialShareService(&launcher, QStringLiteral(":/assets/png/missing.png"), folder.path())
                      .shareToSocialMedia(nullptr));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.platform, QStringLiteral("Social Media"));
    EXPECT_EQ(result.error, QStringLiteral("Unable to load asset: :/assets/png/missing.png"));
    // The failure comes before any dialog is opened or any file written, so the user is never
    // offered a picture that does not exist.
    EXPECT_TRUE(Sheets::history().isEmpty());
    EXPECT_FALSE(QFile::exists(sharedPath()));
}

}  // namespace
