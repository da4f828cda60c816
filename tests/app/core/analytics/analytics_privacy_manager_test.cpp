/*
 * Checks how stored consent is loaded and when it still counts. A test writes a consent flag, a
 * time and a version into the box, then initializes a manager, which finds that box through the
 * fixture's service locator. The values have to be stored before the manager is initialized,
 * because that is when it reads them. Ages are exact because the manager and the stored times
 * share one fake clock.
 */
#include "core/services/analytics/analytics_privacy_manager.h"
#include "core/di/service_locator.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// A real encrypted common box in a temporary folder, in a container of the test's own.
class PrivacyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_store.init(m_dir.path());
        m_box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x05')));
        // The factory keeps its own shared pointer, so the manager resolves the very box that
        // store() writes to.
        m_locator.registerLazySingleton<Box>([box = m_box] { return box; });
    }

    // Stored consent times are in milliseconds, while the clock gives microseconds.
    qint64 nowMs() const { return m_clock.now().microsecondsSinceEpoch() / 1000; }

    // An empty optional leaves its key unwritten instead of storing zero, so a missing version and
    // version 0 stay different cases.
    void store(bool consent, std::optional<qint64> timestampMs, std::optional<qint64> version) {
        m_box->put(QString::fromLatin1(AnalyticsPrivacyKeys::kConsent), BoxValue::fromBool(consent));
        if (timestampMs) {
            m_box->put(QString::fromLatin1(AnalyticsPrivacyKeys::kConsentTimestamp),
                       BoxValue::fromInt(*timestampMs));
        }
        if (version) {
            m_box->put(QString::fromLatin1(AnalyticsPrivacyKeys::kConsentVersion),
                       BoxValue::fromInt(*version));
        }
    }

    // Builds a new manager for the call, so the verdict rests on what the box holds and not on
    // state kept from an earlier load.
    bool loadAndJudge() {
        AnalyticsPrivacyManager manager(m_locator, m_clock);
        QCoro::waitFor(manager.initialize());
        return manager.isConsentValid();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the locator, the box
    // and the store that work inside it.
    QTemporaryDir m_dir;
    BoxStore m_store;
    std::shared_ptr<Box> m_box;
    ServiceLocator m_locator;
    FakeClock m_clock;
    LogCapture m_log;
};

struct ConsentCase {
    const char* name;
    bool consent;
    // Counted back from the fake clock's present; a negative age lies ahead, so -30 stores now
    // plus 30 days.
    std::optional<qint64> ageDays;
    std::optional<qint64> version;
    bool valid;
    // Part of a line that must be logged exactly once. Null skips the check and does not assert
    // silence.
    const char* logLine;
};

class ConsentValidityTest : public PrivacyManagerTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentValidityTest, IsJudged) {
    const ConsentCase& row = GetParam();
    store(row.consent, row.ageDays ? std::optional<qint64>(nowMs() - *row.ageDays * kDayMs) : std::nullopt,
          row.version);
    EXPECT_EQ(loadAndJudge(), row.valid);
    if (row.logLine != nullptr) {
        EXPECT_EQ(m_log.lines().filter(QString::fromUtf8(row.logLine)).size(), 1)
            << m_log.lines().join('\n').toStdString();
    }
}

// The age limit is inclusive: 365 days still pass and 366 do not. A missing version is refused as
// outdated, just like version 0, and a time in the future does not invalidate the consent.
INSTANTIATE_TEST_SUITE_P(Consents, ConsentValidityTest,
                         ::testing::Values(ConsentCase{"age_365_days", true, 365, 1, true, nullptr},
                                           ConsentCase{"age_366_days", true, 366, 1, false,
                                                       "Consent expired: age=366 days"},
                                           ConsentCase{"version_0", true, 1, 0, false,
                                                       "Consent version outdated: current=0, required=1"},
                                           ConsentCase{"no_version_stored", true, 1, std::nullopt, false,
                                                       "Consent version outdated"},
                                           ConsentCase{"consent_false", false, 1, 1, false, nullptr},
                                           ConsentCase{"time_in_the_future", true, -30, 1, true, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Loading writes log lines of its own, so silence is measured from the count taken after the load;
// the last check proves that the capture was working.
TEST_F(PrivacyManagerTest, ConsentWithoutTimeIsInvalidAndSilent) {
    store(true, std::nullopt, 1);
    const int before = m_log.lines().size();
    AnalyticsPrivacyManager manager(m_locator, m_clock);
    QCoro::waitFor(manager.initialize());
    const int afterLoad = m_log.lines().size();
    EXPECT_FALSE(manager.isConsentValid());
    EXPECT_EQ(m_log.lines().size(), afterLoad);
    EXPECT_GT(afterLoad, before);
}

// The flag survives because it is read before the time, whose text value then stops the load with
// one logged failure.
TEST_F(PrivacyManagerTest, AValueOfTheWrongTypeEndsTheLoadKeepingWhatWasRead) {
    store(true, std::nullopt, std::nullopt);
    m_box->put(QString::fromLatin1(AnalyticsPrivacyKeys::kConsentTimestamp),
               BoxValue::fromText(QStringLiteral("soon")));
    AnalyticsPrivacyManager manager(m_locator, m_clock);
    QCoro::waitFor(manager.initialize());
    EXPECT_TRUE(manager.hasConsent());
    EXPECT_FALSE(manager.consentTime().has_value());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Failed to load privacy settings")).size(), 1);
}

TEST_F(PrivacyManagerTest, NothingStoredMeansNoConsent) {
    EXPECT_FALSE(loadAndJudge());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Analytics Privacy Manager initialized")).size(), 1);
}

}  // namespace
