/*
 * Checks how the service locator creates, shares, refuses and forgets instances. The fixture
 * registers two lazy singletons and one factory that depend on each other, and each creation
 * routine writes its type's name to a shared log. Tests look types up through the locator and then
 * compare either the instances or the order of that log.
 */
#include "core/di/service_locator.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

struct Gateway {};
struct ChatStorage {
    explicit ChatStorage(std::shared_ptr<Gateway> gateway) : gateway(std::move(gateway)) {}
    std::shared_ptr<Gateway> gateway;
};
struct ChatHolder {
    ChatHolder(std::shared_ptr<Gateway> gateway, std::shared_ptr<ChatStorage> storage)
        : gateway(std::move(gateway)), storage(std::move(storage)) {}
    std::shared_ptr<Gateway> gateway;
    std::shared_ptr<ChatStorage> storage;
};
struct Unregistered {};
struct SelfNeeding {};

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_locator.registerLazySingleton<Gateway>([this] {
            m_created.push_back("Gateway");
            return std::make_shared<Gateway>();
        });
        m_locator.registerLazySingleton<ChatStorage>([this] {
            // The dependency is fetched before the log entry is written, so Gateway is logged
            // ahead of ChatStorage when neither exists yet.
            auto gateway = m_locator.get<Gateway>();
            m_created.push_back("ChatStorage");
            return std::make_shared<ChatStorage>(gateway);
        });
        m_locator.registerFactory<ChatHolder>([this] {
            auto holder =
                std::make_shared<ChatHolder>(m_locator.get<Gateway>(), m_locator.get<ChatStorage>());
            m_created.push_back("ChatHolder");
            return holder;
        });
    }

    ServiceLocator m_locator;
    std::vector<std::string> m_created;
};

TEST_F(ServiceLocatorTest, LazySingletonsAreSharedAndFactoriesMadeAnew) {
    const auto first = m_locator.get<ChatHolder>();
    const auto second = m_locator.get<ChatHolder>();

    EXPECT_NE(first, second);
    EXPECT_EQ(first->gateway, second->gateway);
    EXPECT_EQ(first->storage, second->storage);
    EXPECT_EQ(m_locator.get<Gateway>(), first->gateway);
}

TEST_F(ServiceLocatorTest, DependenciesAreCreatedOnFirstNeedDepthFirst) {
    EXPECT_TRUE(m_created.empty());
    m_locator.get<ChatHolder>();
    EXPECT_EQ(m_created, (std::vector<std::string>{"Gateway", "ChatStorage", "ChatHolder"}));
}

TEST_F(ServiceLocatorTest, UnregisteredLookupFailsLoudly) {
    EXPECT_FALSE(m_locator.isRegistered<Unregistered>());
    try {
        m_locator.get<Unregistered>();
        FAIL() << "lookup of an unregistered type succeeded";
    } catch (const ServiceLookupError& error) {
        // The error text must name the type, so that a missing registration can be found from the
        // message alone.
        EXPECT_NE(std::string(error.what()).find("Unregistered"), std::string::npos) << error.what();
    }
}

TEST_F(ServiceLocatorTest, ACreationRoutineNeedingItsOwnTypeFails) {
    m_locator.registerLazySingleton<SelfNeeding>([this] {
        // Asks for the type while it is still being created; the locator must throw here instead
        // of recursing without end.
        m_locator.get<SelfNeeding>();
        return std::make_shared<SelfNeeding>();
    });
    EXPECT_THROW(m_locator.get<SelfNeeding>(), ServiceLookupError);
}

TEST_F(ServiceLocatorTest, AFailedCreationCanBeRetried) {
    bool fail = true;
    // The flag is captured by reference, so clearing it below lets the same registered routine
    // succeed on the second lookup.
    m_locator.registerLazySingleton<Unregistered>([&fail] {
        if (fail) {
            throw std::runtime_error("not yet");
        }
        return std::make_shared<Unregistered>();
    });
    EXPECT_THROW(m_locator.get<Unregistered>(), std::runtime_error);
    fail = false;
    EXPECT_NE(m_locator.get<Unregistered>(), nullptr);
}

TEST_F(ServiceLocatorTest, RegisteringATypeTwiceFails) {
    // Gateway is already a lazy singleton from SetUp, and a factory for it counts as a second
    // registration too.
    EXPECT_THROW(m_locator.registerFactory<Gateway>([] { return std::make_shared<Gateway>(); }),
                 ServiceLookupError);
}

TEST_F(ServiceLocatorTest, ResetForgetsRegistrationsButClosesNothing) {
    const auto gateway = m_locator.get<Gateway>();
    QCoro::waitFor(m_locator.reset());
    QCoro::waitFor(m_locator.allReady());

    EXPECT_FALSE(m_locator.isRegistered<Gateway>());
    // A count of 1 means the locator has dropped its own reference while the caller's remains.
    EXPECT_EQ(gateway.use_count(), 1) << "the caller's instance lives on";

    m_locator.registerLazySingleton<Gateway>([] { return std::make_shared<Gateway>(); });
    // The old instance is still held, so its address cannot be reused and the inequality proves a
    // new object.
    EXPECT_NE(m_locator.get<Gateway>(), gateway);
}

}  // namespace
