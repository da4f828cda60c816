#pragma once

#include "platform/desktop/url_launcher.h"

#include <QString>

/// Asks the freedesktop.org tools: xdg-mime for the handler of a scheme, xdg-open to open an address.
/// Both run without a shell, with the address as one argument of its own.
class XdgUrlLauncher final : public UrlLauncher {
public:
    /// False for an invalid or relative address; for a file: address, whether the file exists; else whether
    /// xdg-mime names a default handler for the scheme (false when xdg-mime is missing or fails).
    QCoro::Task<bool> canLaunch(const QUrl& url) override;
    /// False for an invalid or relative address, or when xdg-open could not be started.
    bool launch(const QUrl& url) override;

private:
    QString m_mimeQueryProgram = QStringLiteral("xdg-mime");
    QString m_openProgram = QStringLiteral("xdg-open");
};
