#pragma once

#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"

#include "core/di/service_locator.h"

#include "platform/boxstore/box_store.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A real encrypted common box in a temporary folder, registered in a container of the test's own, as
// start-up leaves it for the local stores.
class LocalStoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        openStore();
    }

    // Closes everything and opens the same folder anew, as the next start of the app does.
    void restart() {
        QCoro::waitFor(m_locator.reset());
        m_store.reset();
        openStore();
    }

    Box& box() { return *m_locator.get<Box>(); }

    QStringList errorLines() const { return m_log.lines().filter(QStringLiteral("[E]")); }

    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
    ServiceLocator m_locator;
    FakeClock m_clock;
    LogCapture m_log;

private:
    void openStore() {
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.path());
        BoxRegistrar::registerAdapters(*m_store);
        m_store->registerAdapter(std::make_shared<DurationAdapter>());
        const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        m_locator.registerLazySingleton<Box>([box] { return box; });
    }
};
