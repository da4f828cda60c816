#include "start/app_main.h"

#include "core/binding/app_binding.h"
#include "core/config/app_config.h"
#include "core/env/env_manager.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "start/initial_setup.h"

#include "engine/engine_view.h"

#include <QWidget>

#include <exception>

namespace {

void reportConfigProblems() {
    for (const QString& problem : AppConfig::current().problems()) {
        logWarning(problem);
    }
}

}  // namespace

QCoro::Task<> appMain(Engine& engine) {
    try {
        AppBinding::ensureInitialized(engine);
        co_await EnvManager::instance().init();
        co_await InitialSetup::instance().setupLoggers();
        reportConfigProblems();
        co_await InitialSetup::instance().init();

        auto* root = new QWidget;
        root->setObjectName(QStringLiteral("zunoApp"));
        AppBinding::view().setRootWidget(root);
    } catch (...) {
        // The task runs detached: a failure that left it here would vanish without a word.
        logError(QStringLiteral("start-up failed: %1").arg(exceptionText(std::current_exception())));
    }
}
