#pragma once

#include "l10n/localization_scope.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"
#include "support/screenshot.h"
#include "support/text_contrast.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

/// Where the harness puts the theme and the texts.
enum class KitFrame {
    /// On the window itself.
    window,
    /// On an app root inside the window, as the host's window holds the root app.
    hostWindow,
};

/// A top-level window with the dark theme and English texts, as the root app sets them up.
struct KitHarness {
    explicit KitHarness(QSize size = {800, 600}, ZunoThemeData theme = ZunoTheme::darkThemeData(),
                        KitFrame frame = KitFrame::window)
        : root(std::make_unique<QWidget>()) {
        QWidget* app = root.get();
        if (frame == KitFrame::hostWindow) {
            app = new QWidget(root.get());
            app->setObjectName(QStringLiteral("appRoot"));
            auto* hostLayout = new QVBoxLayout(root.get());
            hostLayout->setContentsMargins(0, 0, 0, 0);
            hostLayout->addWidget(app);
        }
        themeScope = new ThemeScope(app, std::move(theme));
        new LocalizationScope(app);
        layout = new QVBoxLayout(app);
        layout->setContentsMargins(24, 24, 24, 24);
        root->resize(size);
    }

    /// Adds `widget` to the window's column and returns it.
    template <typename W>
    W* add(W* widget) {
        layout->addWidget(widget);
        return widget;
    }

    /// Shows the window and runs `step` once it has settled in its own theme and then, for a dark window as
    /// the app shows itself, in the light theme too; `step` is given "" or "_light". The window ends in its
    /// own theme.
    template <typename Step>
    void inEachTheme(Step step) {
        root->show();
        settle();
        step(QString());
        const ZunoThemeData own = themeScope->theme();
        if (!own.colorScheme.isDark) {
            return;
        }
        themeScope->setTheme(ZunoTheme::lightThemeData(root.get()));
        settle();
        step(QStringLiteral("_light"));
        themeScope->setTheme(own);
        settle();
    }

    /// Saves the window as `name`.png, and as `name`_light.png in the light theme (see inEachTheme).
    void snap(const QString& name) {
        inEachTheme([&](const QString& suffix) { TestScreenshots::save(root.get(), name + suffix); });
    }

    /// Saves the window as snap does, and expects every text under `scope` (a dialog, a sheet) to read
    /// on what is behind it in each theme.
    void snapReadable(const QString& name, QWidget* scope) {
        inEachTheme([&](const QString& suffix) {
            TestScreenshots::save(root.get(), name + suffix);
            TextContrast::expectReadable(scope, name + suffix);
        });
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> root;
    ThemeScope* themeScope = nullptr;
    QVBoxLayout* layout = nullptr;
};

/// Whether `button` has room for its whole caption, so none of it is cut with an ellipsis.
inline bool captionFits(const ZunoButton& button) {
    return QFontMetricsF(button.captionFont()).horizontalAdvance(button.options().text) <=
           button.captionRect().width();
}
