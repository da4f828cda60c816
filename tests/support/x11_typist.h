#pragma once

#include "support/x11_keysyms.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>

/// Another X client that types and moves the pointer with XTest and can hold grabs of its own.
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
        key(Keysym::kSuperL, true);
        key(Keysym::kShiftL, true);
        key(static_cast<std::uint32_t>(letter), true);
        key(static_cast<std::uint32_t>(letter), false);
        key(Keysym::kShiftL, false);
        key(Keysym::kSuperL, false);
        sync();
    }
    /// Presses `keysym` while `modifier` is held.
    void chord(std::uint32_t modifier, std::uint32_t keysym) {
        key(modifier, true);
        key(keysym, true);
        key(keysym, false);
        key(modifier, false);
        sync();
    }
    void typeLetter(char letter) { tap(static_cast<std::uint32_t>(letter)); }
    /// Presses and releases `keysym`.
    void tap(std::uint32_t keysym) {
        key(keysym, true);
        key(keysym, false);
        sync();
    }
    /// Moves the pointer to `x`, `y` of `window`.
    void movePointer(xcb_window_t window, int x, int y) {
        xcb_translate_coordinates_reply_t* onRoot = xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, window, root(), static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr);
        if (onRoot) {
            xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), onRoot->dst_x,
                                onRoot->dst_y, 0);
            std::free(onRoot);
        }
        sync();
    }
    /// Presses or releases the left mouse button where the pointer is.
    void leftButton(bool down) {
        xcb_test_fake_input(m_connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    /// Turns the wheel one notch where the pointer is: buttons 4 and 5 turn it up and down, 6 and 7 tilt
    /// it left and right, as the X server reports a wheel.
    void wheel(std::uint8_t button) {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    /// The window that has the keyboard focus of the X server, as `xdotool getwindowfocus` reads it.
    xcb_window_t inputFocus() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
        std::free(reply);
        return focus;
    }
    /// Waits until the server has handled every request sent so far.
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    void grab(char letter, std::uint16_t modifiers) {
        xcb_grab_key(m_connection, 1, root(), modifiers, code(static_cast<std::uint32_t>(letter)),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};
