/*
 * Pins the 500 ms pause of Debauncer on a FakeClock, where time moves only through advance. The
 * cases stop one millisecond before an action is due and then step onto it. Each action appends
 * its letter to one shared trace, which thus shows what ran, how often and in which order.
 */
#include "shared/utils/debauncer.h"

#include "support/fake_clock.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

class DebauncerTest : public ::testing::Test {
protected:
    // The returned action keeps a pointer to the fixture, so it must not run after the fixture is
    // gone; the debouncers are locals of the test bodies and die earlier.
    std::function<void()> record(QChar mark) {
        return [this, mark] { m_trace += mark; };
    }

    FakeClock m_clock;
    QString m_trace;
};

TEST_F(DebauncerTest, OfABurstOnlyTheLastActionRunsAfterThePause) {
    Debauncer debauncer(m_clock);
    debauncer.debounce(record(u'a'));
    m_clock.advance(milliseconds(100));
    debauncer.debounce(record(u'b'));
    m_clock.advance(milliseconds(100));
    debauncer.debounce(record(u'c'));

    // The calls came at 0, 100 and 200, so c is due at 700 and this stops at 699. By then a (500)
    // and b (600) would have run had they not been replaced.
    m_clock.advance(milliseconds(499));
    EXPECT_EQ(m_trace, QString());
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(m_trace, QStringLiteral("c"));
    m_clock.advance(milliseconds(5000));
    EXPECT_EQ(m_trace, QStringLiteral("c"));
}

TEST_F(DebauncerTest, ACallAfterTheActionRanStartsANewWait) {
    Debauncer debauncer(m_clock);
    debauncer.debounce(record(u'a'));
    m_clock.advance(milliseconds(500));
    debauncer.debounce(record(u'b'));

    m_clock.advance(milliseconds(499));
    EXPECT_EQ(m_trace, QStringLiteral("a"));
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(m_trace, QStringLiteral("ab"));
}

TEST_F(DebauncerTest, TwoOwnersDoNotCancelEachOther) {
    Debauncer search(m_clock);
    Debauncer other(m_clock);
    search.debounce(record(u's'));
    m_clock.advance(milliseconds(100));
    other.debounce(record(u'o'));

    // Now at 500, when s is due; o was asked for at 100 and follows at 600.
    m_clock.advance(milliseconds(400));
    EXPECT_EQ(m_trace, QStringLiteral("s"));
    m_clock.advance(milliseconds(100));
    EXPECT_EQ(m_trace, QStringLiteral("so"));
}

TEST_F(DebauncerTest, ACancelDropsThePendingActionAndTheNextCallWaitsAnew) {
    Debauncer debauncer(m_clock);
    debauncer.debounce(record(u'a'));
    m_clock.advance(milliseconds(300));
    debauncer.cancel();
    // The call is taken off the clock itself, not merely ignored when it fires.
    EXPECT_EQ(m_clock.pendingCalls(), 0u);
    debauncer.debounce(record(u'b'));
    m_clock.advance(milliseconds(499));
    EXPECT_EQ(m_trace, QString());
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(m_trace, QStringLiteral("b"));
}

TEST_F(DebauncerTest, DestroyingTheDebouncerDropsItsPendingAction) {
    {
        Debauncer debauncer(m_clock);
        debauncer.debounce(record(u'a'));
    }
    EXPECT_EQ(m_clock.pendingCalls(), 0u);
    m_clock.advance(milliseconds(1000));
    EXPECT_EQ(m_trace, QString());
}

}  // namespace
