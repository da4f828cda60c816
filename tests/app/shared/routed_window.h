#pragma once

#include "core/state/cubit_scope.h"
#include "features/tab/cubit/tab_cubit.h"
#include "l10n/localization_scope.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"
#include "support/settle_events.h"
#include "support/theme_screenshots.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// Screen tests frame the router as the root app does, in two steps so a test can add its holders between.

/// Makes `root` with the dark theme, English texts and the tab holder; returns its scope of holders.
inline CubitScope* frameRoutedWindow(std::unique_ptr<QWidget>& root, ThemeScope*& theme,
                                     std::shared_ptr<TabCubit>& tabs) {
    root = std::make_unique<QWidget>();
    theme = new ThemeScope(root.get(), ZunoTheme::darkThemeData());
    new LocalizationScope(root.get());
    auto* scope = new CubitScope(root.get());
    tabs = std::make_shared<TabCubit>();
    tabs->init();
    scope->provide<TabCubit>(tabs, true);
    return scope;
}

/// Puts the router's navigator and a toast host in `root` and shows it at `size`.
inline ToastHost* showRoutedWindow(QWidget* root, MainRouter& router, Clock& clock, QSize size) {
    auto* toasts = new ToastHost(root, clock);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.router().navigator());
    GlobalMessageService::setNavigator(router.router().navigator());
    root->resize(size);
    root->show();
    settleEvents();
    return toasts;
}

/// Shows `root`'s screens in the language of `tag`, as the root app does on the user's choice.
inline void switchLanguage(QWidget* root, const QString& tag) {
    root->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)
        ->setLocale(AppLocale::fromTag(tag));
    ThemeScope::notifyTree(root);
    settleEvents();
}

/// The routed window of a screens world and what its tests read off it. The world frames and shows it
/// with the two steps above and closes it first when it goes, before its own holders.
struct RoutedScreensWorld {
    static constexpr QSize kDesktop{800, 1000};
    static constexpr QSize kNarrow{420, 900};

    // Runs after the deriving world's members are gone: requests their HTTP clients cancelled on the way
    // out end from the event loop, and must end before the application does.
    ~RoutedScreensWorld() { settleEvents(); }

    void closeWindow() {
        GlobalMessageService::setNavigator(nullptr);
        root.reset();
        router.reset();
        settleEvents();
    }

    QString location() const { return router->router().currentLocation(); }

    QStringList toastMessages() const { return shownToastMessages(*toasts); }

    template <typename W>
    W* find(const QString& name) const {
        return root->findChild<W*>(name);
    }

    /// Saves the window as `name`.png in the dark theme and `name`_light.png in the light one, running
    /// `check` in each theme.
    template <typename Check>
    void snapInBothThemes(const QString& name, Check check) {
        ::snapInBothThemes(root.get(), theme, name, check);
    }

    std::shared_ptr<TabCubit> tabs;
    std::shared_ptr<MainRouter> router;
    std::unique_ptr<QWidget> root;
    ThemeScope* theme = nullptr;
    ToastHost* toasts = nullptr;
};
