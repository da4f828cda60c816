#include "start/app_main.h"

#include "core/binding/app_binding.h"
#include "core/di/service_locator.h"
#include "core/env/env_manager.h"
#include "core/errors/detached_task.h"
#include "core/errors/uncaught_error_handler.h"
#include "core/helpers/error_hooks.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/process_memory.h"
#include "core/language/language_cubit.h"
#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/facebook_analytics_service.h"
#include "core/services/overlay_manager_service.h"
#include "data/services/file_picker_service.h"
#include "l10n/localization_scope.h"
#include "platform/config/app_config.h"
#include "shared/widgets/accessible_control.h"
#include "start/initial_setup.h"
#include "start/keyring_page.h"
#include "start/router/main_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"
#include "start/zuno_app.h"

#include "engine/engine_view.h"

#include <QCoroSignal>
#include <QVBoxLayout>

#include <exception>

namespace {

void reportConfigProblems() {
    for (const QString& problem : AppConfig::current().problems()) {
        logWarning(problem);
    }
}

// The keyring page stands where the root app will, in the same dark theme and the user's language; a
// repeated refusal only changes its texts.
KeyringPage* keyringPageInView() {
    EngineView& view = AppBinding::view();
    if (QWidget* shown = view.rootWidget()) {
        if (auto* page = shown->findChild<KeyringPage*>()) {
            return page;
        }
    }
    auto* root = new QWidget;
    new ThemeScope(root, ZunoTheme::darkThemeData(root));
    auto* localization = new LocalizationScope(root);
    auto* language = new LanguageCubit(root);
    QObject::connect(language, &CubitBase::stateChanged, root, [root, localization, language] {
        localization->setLocale(language->state().locale);
        ThemeScope::notifyTree(root);
    });
    auto* page = new KeyringPage;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    view.setRootWidget(root);
    return page;
}

QCoro::Task<> showKeyringPageUntilRetried(SecureStoreError error) {
    KeyringPage* page = keyringPageInView();
    page->render(error);
    co_await qCoro(page, &KeyringPage::retryRequested);
}

}  // namespace

QCoro::Task<> appMain(Engine& engine) {
    try {
        AppBinding::ensureInitialized(engine);
        AccessibleControl::install();
        co_await AnalyticsService::instance().initialize(&FacebookAnalyticsService::instance());
        co_await EnvManager::instance().init();
        co_await InitialSetup::instance().setupLoggers();
        reportConfigProblems();
        co_await InitialSetup::instance().init(&showKeyringPageUntilRetried);
        // Left-over converted and pasted pictures go while the start goes on; nobody waits for them.
        detach(FilePickerService::cleanupConvertedHeicFiles());
        // The manager catches and logs failures of the tray icon and of each hot key itself; a failure
        // of the window or the tray menu ends start-up.
        co_await OverlayManagerService::instance().initialize();
        // The tab shell and the root app's layout follow the window mode.
        serviceLocator().get<MainRouter>()->setModeNotifier(OverlayManagerService::instance().modeNotifier());
        AppBinding::view().setRootWidget(new ZunoApp);
        ProcessMemory::releaseFreedMemory();
    } catch (...) {
        // The task runs detached: a failure that left it here would vanish without a word.
        ErrorHooks::reportPlatformError(exceptionText(std::current_exception()));
        UncaughtErrorHandler::report(std::current_exception());
    }
}
