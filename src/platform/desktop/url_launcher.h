#pragma once

#include <QCoroTask>
#include <QUrl>

/// Opens addresses in an outside application: the browser, or whatever handles the address's scheme.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    /// The launcher of this desktop.
    static UrlLauncher& platformDefault();

    /// Whether some application is there to open `url`; false when that cannot be found out.
    virtual QCoro::Task<bool> canLaunch(const QUrl& url) = 0;
    /// Starts the application that opens `url` without waiting for it; whether it started.
    virtual bool launch(const QUrl& url) = 0;
};
