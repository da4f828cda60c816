#pragma once

#include "platform/desktop/url_launcher.h"

#include <QCoroTask>
#include <QString>

/// Opens web addresses in an outside application.
class UrlUtils {
public:
    /// True only when an application was started to open `url`; false for text that is no absolute
    /// address, for an address nothing handles and for any failure on the way. Never throws.
    static QCoro::Task<bool> launchURL(const QString& url,
                                       UrlLauncher& launcher = UrlLauncher::platformDefault());
    /// launchURL of the configured privacy-policy address; false when none is configured.
    static QCoro::Task<bool> openPrivacyPolicy(UrlLauncher& launcher = UrlLauncher::platformDefault());
};
