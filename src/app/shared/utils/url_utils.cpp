/*
 * Passes absolute addresses to a launcher from coroutines, where a refusal or an exception ends as
 * false.
 */
#include "shared/utils/url_utils.h"

#include "core/helpers/log_helper.h"
#include "platform/config/app_config.h"

#include <QUrl>

#include <exception>

// The text is read only before the first suspension, but the launcher is used after it and must
// outlive the task.
QCoro::Task<bool> UrlUtils::launchURL(const QString& url, UrlLauncher& launcher) {
    const QUrl address(url, QUrl::StrictMode);
    // Text without a scheme, such as "example.com/page", parses as relative and ends here.
    if (!address.isValid() || address.isRelative()) {
        co_return false;
    }
    try {
        if (!co_await launcher.canLaunch(address)) {
            co_return false;
        }
        co_return launcher.launch(address);
    } catch (const std::exception& error) {
        // The address itself stays out of the log: it may carry tokens.
        logWarning(QStringLiteral("Opening an address failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        logWarning(QStringLiteral("Opening an address failed"));
    }
    co_return false;
}

QCoro::Task<bool> UrlUtils::openPrivacyPolicy(UrlLauncher& launcher) {
    const QString address = AppConfig::current().privacyPolicyUrl();
    if (address.isEmpty()) {
        logWarning(QStringLiteral("No privacy-policy address is configured"));
        co_return false;
    }
    // The awaited call refers to the local address, which this coroutine's frame keeps alive.
    co_return co_await launchURL(address, launcher);
}
