#include "core/env/env_manager.h"
#include "start/initial_setup.h"

#include "support/log_capture.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, EnvironmentThenLoggersLogInOrder) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    QCoro::waitFor(InitialSetup::instance().setupLoggers());

    EXPECT_EQ(capture.lines(),
              QStringList({
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Environment: prod"),
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Flavor: Not set"),
                  QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupLoggers: done"),
              }));
}

}  // namespace
