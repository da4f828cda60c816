/*
 * Runs global hot keys against a real X server, with a Typist acting as a second client that types
 * keys or holds a grab. Callbacks arrive through the event loop, so the tests wait on counters
 * instead of checking right after typing. The last test covers only the parsing of key sequences.
 */
#include "platform/desktop/x11_global_hot_keys.h"

#include "support/x11_typist.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Dereferences the parse result unchecked, so the letter must be one that parse accepts.
HotKeySequence superShift(char letter) {
    return *HotKeySequence::parse(QStringLiteral("Super+Shift+") + QChar::fromLatin1(letter));
}

TEST(X11GlobalHotKeysTest, aGrabbedKeyFiresOnItsPressOnly) {
    X11GlobalHotKeys keys;
    int b = 0;
    int v = 0;
    keys.registerHotKey(QStringLiteral("b"), superShift('b'), [&] { ++b; });
    keys.registerHotKey(QStringLiteral("v"), superShift('v'), [&] { ++v; });
    Typist typist;
    typist.typeSuperShift('b');
    EXPECT_TRUE(QTest::qWaitFor([&] { return b == 1; }, 3000));
    EXPECT_EQ(v, 0);
    typist.typeSuperShift('v');
    EXPECT_TRUE(QTest::qWaitFor([&] { return v == 1; }, 3000));
    keys.unregisterAll();
    typist.typeSuperShift('b');
    // A callback that must not come can only be ruled out by letting events run for a while. The
    // count of 1 also shows that the earlier key release did not fire.
    QTest::qWait(100);
    EXPECT_EQ(b, 1);
}

TEST(X11GlobalHotKeysTest, aKeyHeldByAnotherClientFailsAndTheOthersStillWork) {
    Typist typist;
    // The grab must be in place before registration, because X lets only one client hold a given
    // key combination.
    typist.grab('y', HotKeySequence::kSuper | HotKeySequence::kShift);
    X11GlobalHotKeys keys;
    EXPECT_THROW(keys.registerHotKey(QStringLiteral("y"), superShift('y'), [] {}), std::runtime_error);
    int k = 0;
    keys.registerHotKey(QStringLiteral("k"), superShift('k'), [&] { ++k; });
    typist.typeSuperShift('k');
    EXPECT_TRUE(QTest::qWaitFor([&] { return k == 1; }, 3000));
}

TEST(HotKeySequenceTest, readsModifiersAndKeys) {
    EXPECT_EQ(HotKeySequence::parse(QStringLiteral("Super+Shift+B")),
              (HotKeySequence{'b', HotKeySequence::kSuper | HotKeySequence::kShift}));
    EXPECT_EQ(HotKeySequence::parse(QStringLiteral("ctrl+alt+F2")),
              (HotKeySequence{0xffbf, HotKeySequence::kControl | HotKeySequence::kAlt}));
    EXPECT_FALSE(HotKeySequence::parse(QStringLiteral("Hyper+B")));
    EXPECT_FALSE(HotKeySequence::parse(QStringLiteral("Super+Enter")));
}

}  // namespace
