/*
 * Carries out two outward actions, opening the community invite and sharing the app's logo, and
 * reports each as a SocialShareResult. Exceptions inside either one are caught, logged and put
 * into the result's error text, so callers read the result instead of handling exceptions. For
 * sharing, getAppLogoPath first copies the asset to a file on disk, whose path goes to the share
 * sheet. The launcher may be null: the invite then uses the platform default, and the share sheet
 * is passed the null.
 */
#include "shared/services/social_share_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/url_launcher.h"
#include "shared/widgets/share_sheet.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

namespace {

const QString kDiscord = QStringLiteral("Discord");
const QString kSocialMedia = QStringLiteral("Social Media");

}  // namespace

QString SocialShareResult::toString() const {
    // All three values go in through one arg call, so a "%1" inside the error text stays as it is.
    return QStringLiteral("SocialShareResult(success: %1, platform: %2, error: %3)")
        .arg(success ? u"true" : u"false", platform, error.value_or(QStringLiteral("null")));
}

SocialShareService::SocialShareService(UrlLauncher* launcher, QString assetPath, QString temporaryDirectory)
    : m_launcher(launcher),
      m_assetPath(std::move(assetPath)),
      m_temporaryDirectory(std::move(temporaryDirectory)) {}

QCoro::Task<SocialShareResult> SocialShareService::openDiscordInvite() {
    logDebug(QStringLiteral("Opening Discord invite link"));
    try {
        const QUrl invite(AppConfig::current().value(ConfigKeys::kCommunityInviteUrl));
        UrlLauncher& launcher = m_launcher ? *m_launcher : UrlLauncher::platformDefault();
        // The tests run left to right and stop at the first failure: an empty setting is not
        // offered to the launcher, and launch runs only after canLaunch has agreed. Whichever
        // fails, the caller gets the same "Cannot open" result.
        if (invite.isValid() && !invite.isEmpty() && co_await launcher.canLaunch(invite) &&
            launcher.launch(invite)) {
            logInfo(QStringLiteral("Successfully opened Discord invite"));
            co_return SocialShareResult{.success = true, .platform = kDiscord};
        }
        logWarning(QStringLiteral("Cannot launch Discord invite URL"));
        co_return SocialShareResult{.platform = kDiscord,
                                    .error = QStringLiteral("Cannot open Discord invite link.")};
    } catch (...) {
        const QString failure = exceptionText(std::current_exception());
        logError(QStringLiteral("Failed to open Discord invite: ") + failure);
        co_return SocialShareResult{.platform = kDiscord, .error = failure};
    }
}

QCoro::Task<SocialShareResult> SocialShareService::shareToSocialMedia(QWidget* context) {
    logDebug(QStringLiteral("Attempting to share using system share sheet"));
    try {
        const QString path = getAppLogoPath();
        const std::optional<ShareSheet::Target> target =
            co_await ShareSheet::shareFile(context, path, m_launcher);
        // A dismissed sheet gives no target and so an empty id, which is reported below as a
        // failure although nothing was thrown.
        const QString picked = target ? ShareSheet::targetId(*target) : QString();
        logInfo(QStringLiteral("Share result status: %1, raw: %2")
                    .arg(target ? u"success" : u"dismissed", picked));
        if (picked.isEmpty()) {
            logInfo(QStringLiteral("Share was cancelled"));
            co_return SocialShareResult{.platform = kSocialMedia,
                                        .error = QStringLiteral("Share was cancelled or failed")};
        }
        logInfo(QStringLiteral("Share went to ") + picked);
        co_return SocialShareResult{.success = true, .platform = kSocialMedia};
    } catch (...) {
        const QString failure = exceptionText(std::current_exception());
        logError(QStringLiteral("Failed to share: ") + failure);
        co_return SocialShareResult{.platform = kSocialMedia, .error = failure};
    }
}

QString SocialShareService::getAppLogoPath() const {
    try {
        QFile asset(m_assetPath);
        if (!asset.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("Unable to load asset: " + m_assetPath.toStdString());
        }
        const QByteArray bytes = asset.readAll();
        // The user's own cache folder: a fixed name in the shared temporary folder is one another user
        // can take first.
        const QString folder = m_temporaryDirectory.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                   : m_temporaryDirectory;
        if (!QDir().mkpath(folder)) {
            throw std::runtime_error("Unable to make " + folder.toStdString());
        }
        const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a short write or a failed commit leaves
        // an earlier copy untouched. The name is fixed, so a later share replaces the file instead
        // of adding another.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            throw std::runtime_error("Unable to write " + path.toStdString());
        }
        logDebug(QStringLiteral("Share image saved to: ") + path);
        return path;
    } catch (...) {
        logError(QStringLiteral("Failed to get share image path: ") +
                 exceptionText(std::current_exception()));
        // Rethrown as it was, so shareToSocialMedia can put the same message into its result; such
        // a failure is therefore logged twice.
        throw;
    }
}
