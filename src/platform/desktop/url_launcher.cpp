/*
 * Supplies one shared launcher, built on the first call.
 */
#include "platform/desktop/url_launcher.h"

#include "platform/desktop/xdg_url_launcher.h"

UrlLauncher& UrlLauncher::platformDefault() {
    static XdgUrlLauncher launcher;
    return launcher;
}
