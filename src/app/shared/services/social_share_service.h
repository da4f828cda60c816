#pragma once

#include "shared/services/social_share_result.h"

#include <QCoroTask>
#include <QString>

class QWidget;
class UrlLauncher;

/// The community's two outward actions: opening the invite link of its chat server and sharing the
/// app's share picture. Neither throws: every outcome is a result.
class SocialShareService {
public:
    static constexpr char kAssetPath[] = ":/assets/png/share.png";
    static constexpr char kFileName[] = "quillox_share.png";

    /// `launcher` opens the invite (the desktop's when null); the picture comes from `assetPath` and is
    /// copied into `temporaryDirectory` (the user's cache folder when empty) before it is shared.
    explicit SocialShareService(UrlLauncher* launcher = nullptr,
                                QString assetPath = QString::fromLatin1(kAssetPath),
                                QString temporaryDirectory = {});

    /// Opens the configured invite link in an outside application; fails when none is set or nothing
    /// can open it.
    QCoro::Task<SocialShareResult> openDiscordInvite();
    /// Offers the share picture in the app's share dialog over the window of `context`; succeeds when a
    /// target was picked.
    QCoro::Task<SocialShareResult> shareToSocialMedia(QWidget* context);

private:
    /// Writes the share picture into the share folder, replacing an earlier copy; throws when
    /// the asset cannot be read or the file cannot be written.
    QString getAppLogoPath() const;

    UrlLauncher* m_launcher;
    QString m_assetPath;
    QString m_temporaryDirectory;
};
