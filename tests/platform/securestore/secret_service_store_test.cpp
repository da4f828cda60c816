/*
 * Writes, reads and removes items in a running Secret Service through SecretServiceStore, waiting
 * for each coroutine with QCoro::waitFor. The fixture first makes sure the service can be reached,
 * and afterwards removes the two item names the tests use. A test that writes under a further name
 * must add it to TearDown, or the item stays in the keyring.
 */
#include "platform/securestore/secret_service_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Against the real keyring that scripts/test starts in a private D-Bus session. Each test keeps its items
// under a service of its own, so tests running side by side do not meet.
class SecretServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // The connection is tested first, since interface() is of use only on a connected bus.
        // FAIL in SetUp makes GoogleTest skip the test body, though TearDown still runs.
        if (!bus.isConnected() ||
            !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            FAIL() << "no Secret Service on the session bus: run the tests through scripts/test";
        }
    }

    // Removing an absent item is not an error, so both names are removed whether or not the test
    // wrote them.
    void TearDown() override {
        for (const QString& name : {QStringLiteral("secureKey"), QStringLiteral("other")}) {
            QCoro::waitFor(m_store.remove(name));
        }
    }

    std::optional<QString> read(const QString& name) {
        const auto result = QCoro::waitFor(m_store.read(name));
        // The message is built only when the expectation fails, so error() is not called on a good
        // result. After a failure the caller gets nullopt, the same as for an absent item, but the
        // test is already marked as failed.
        EXPECT_TRUE(result.isOk()) << result.error().describe().toStdString();
        return result.isOk() ? result.value() : std::nullopt;
    }

    // GoogleTest creates a new fixture object for each test, so each one gets a fresh random
    // service name.
    SecretServiceStore m_store{QStringLiteral("quillox-test-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

TEST_F(SecretServiceStoreTest, AMissingItemIsAbsentNotAnError) {
    EXPECT_EQ(read(QStringLiteral("secureKey")), std::nullopt);
}

TEST_F(SecretServiceStoreTest, WritesReplacesAndReadsBackText) {
    // Includes accented letters and an emoji that takes two UTF-16 units in a QString, so a
    // conversion that loses anything beyond ASCII would show.
    const QString text = QStringLiteral("Zm9vYmFy-_== ünïcödé 🦊");
    EXPECT_EQ(QCoro::waitFor(m_store.write(QStringLiteral("secureKey"), QStringLiteral("first"))),
              std::nullopt);
    // A second write under the same name must replace the first value. For write and remove,
    // nullopt means success.
    EXPECT_EQ(QCoro::waitFor(m_store.write(QStringLiteral("secureKey"), text)), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("secureKey")), text);
    EXPECT_EQ(SecretServiceStore(QStringLiteral("quillox-test-elsewhere")).service(),
              QStringLiteral("quillox-test-elsewhere"));
    const auto elsewhere = QCoro::waitFor(
        SecretServiceStore(QStringLiteral("quillox-test-elsewhere")).read(QStringLiteral("secureKey")));
    ASSERT_TRUE(elsewhere.isOk());
    EXPECT_EQ(elsewhere.value(), std::nullopt) << "items of another service are not seen";
}

TEST_F(SecretServiceStoreTest, RemoveDeletesOnlyTheNamedItem) {
    ASSERT_EQ(QCoro::waitFor(m_store.write(QStringLiteral("secureKey"), QStringLiteral("key"))),
              std::nullopt);
    ASSERT_EQ(QCoro::waitFor(m_store.write(QStringLiteral("other"), QStringLiteral("kept"))), std::nullopt);

    EXPECT_EQ(QCoro::waitFor(m_store.remove(QStringLiteral("secureKey"))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(m_store.remove(QStringLiteral("secureKey"))), std::nullopt) << "already gone";
    EXPECT_EQ(read(QStringLiteral("secureKey")), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("other")), QStringLiteral("kept"));
}

}  // namespace
