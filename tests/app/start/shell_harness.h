/*
 * Shows a window holding the navigator of the caller's router, and lets pending events settle
 * before the constructor returns. The scopes are children of the root and are in place before the
 * navigator joins them, so widgets below it can find them among their ancestors.
 */
#pragma once

#include "core/state/cubit_scope.h"
#include "features/tab/cubit/tab_cubit.h"
#include "l10n/localization_scope.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "support/settle_events.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

/// A window framed as the root app frames the router: theme, texts, a tab holder and the navigator.
struct ShellHarness {
    explicit ShellHarness(ZunoRouter& router, QSize size = {1000, 700}) : root(std::make_unique<QWidget>()) {
        new ThemeScope(root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(root.get());
        auto* scope = new CubitScope(root.get());
        tabs = std::make_shared<TabCubit>();
        tabs->init();
        scope->provide<TabCubit>(tabs, true);
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the navigator to the layout makes it a child of the root, so it is destroyed with
        // the root.
        layout->addWidget(router.navigator());
        root->resize(size);
        root->show();
        settle();
    }

    static void settle() { settleEvents(); }

    std::unique_ptr<QWidget> root;
    std::shared_ptr<TabCubit> tabs;
};
