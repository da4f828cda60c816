#pragma once

// Screenshots of a themed window in both themes, and the toasts it shows, for the screen tests.

#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QString>
#include <QStringList>
#include <QWidget>

/// Saves `root` as `name`.png in the dark theme and `name`_light.png in the light one, switching `theme`
/// and running `check` in each; the dark theme is back afterwards.
template <typename Check>
void snapInBothThemes(QWidget* root, ThemeScope* theme, const QString& name, Check check) {
    settleEvents();
    TestScreenshots::save(root, name);
    check();
    theme->setTheme(ZunoTheme::lightThemeData(root));
    settleEvents();
    TestScreenshots::save(root, name + QStringLiteral("_light"));
    check();
    theme->setTheme(ZunoTheme::darkThemeData());
    settleEvents();
}

/// The messages of the toasts `host` shows now, in order.
inline QStringList shownToastMessages(const ToastHost& host) {
    QStringList messages;
    for (ZunoMessageToast* toast : host.toasts()) {
        messages.append(toast->options().message.value_or(QString()));
    }
    return messages;
}
