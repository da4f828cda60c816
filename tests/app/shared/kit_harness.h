#pragma once

#include "l10n/localization_scope.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

/// A top-level window with the dark theme and English texts, as the root app sets them up.
struct KitHarness {
    explicit KitHarness(QSize size = {800, 600}, ZunoThemeData theme = ZunoTheme::darkThemeData())
        : root(std::make_unique<QWidget>()) {
        themeScope = new ThemeScope(root.get(), std::move(theme));
        new LocalizationScope(root.get());
        layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(24, 24, 24, 24);
        root->resize(size);
    }

    /// Adds `widget` to the window's column and returns it.
    template <typename W>
    W* add(W* widget) {
        layout->addWidget(widget);
        return widget;
    }

    /// Shows the window, lets queued showing and layout settle, and saves it as `name`.png.
    void snap(const QString& name) {
        root->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        TestScreenshots::save(root.get(), name);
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
