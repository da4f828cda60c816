#include "platform/desktop/x11_global_hot_keys.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kShiftL = 0xffe1;

// Another X client that types with XTest and can hold grabs of its own.
class Typist {
public:
    Typist() : m_connection(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_connection)) {}
    ~Typist() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    xcb_keycode_t code(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    void key(std::uint32_t keysym, bool down) {
        xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(keysym),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void typeSuperShift(char letter) {
        key(kSuperL, true);
        key(kShiftL, true);
        key(static_cast<std::uint32_t>(letter), true);
        key(static_cast<std::uint32_t>(letter), false);
        key(kShiftL, false);
        key(kSuperL, false);
        xcb_aux_sync();
    }
    void grab(char letter, std::uint16_t modifiers) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_grab_key(m_connection, 1, root, modifiers, code(static_cast<std::uint32_t>(letter)),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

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
    QTest::qWait(100);
    EXPECT_EQ(b, 1);
}

TEST(X11GlobalHotKeysTest, aKeyHeldByAnotherClientFailsAndTheOthersStillWork) {
    Typist typist;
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
