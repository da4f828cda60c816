#pragma once

#include "support/x11_keysyms.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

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
    /// Presses or releases the left mouse button where the pointer is. A press where the process's last one
    /// was comes only once the toolkits' double-click time has passed since it, so the application takes
    /// every click for one of its own, never for the second half of a double click: Qt hands a widget such
    /// a press as a double click and no press at all.
    void leftButton(bool down) {
        if (!down) {
            xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            sync();
            return;
        }
        const xcb_point_t at = pointerOnRoot();
        waitOutDoubleClickAt(at);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        // Taken once the server has the press, so it is never earlier than the press's own time.
        lastPress() = Press{std::chrono::steady_clock::now(), at};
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
    /// Where the X server has the pointer, for a failure message: the windows under it from the root down
    /// (with their class and process where they name them), the buttons it counts as held, and whether
    /// another client has the pointer grabbed or frozen.
    std::string describePointer() {
        std::string text = "pointer in";
        std::uint16_t mask = 0;
        for (xcb_window_t window = root(); window != XCB_NONE;) {
            xcb_query_pointer_reply_t* at =
                xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, window), nullptr);
            if (at == nullptr) {
                break;
            }
            text += " 0x" + hex(window) + describeWindow(window);
            mask = at->mask;
            window = at->child;
            std::free(at);
        }
        text += "; buttons held: " + std::string((mask & XCB_BUTTON_MASK_1) ? "left" : "none");
        xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
            m_connection,
            xcb_grab_pointer(m_connection, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const std::uint8_t status = grab ? grab->status : std::uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
        std::free(grab);
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
            sync();
        }
        text += status == XCB_GRAB_STATUS_SUCCESS           ? "; not grabbed"
                : status == XCB_GRAB_STATUS_ALREADY_GRABBED ? "; grabbed by another client"
                : status == XCB_GRAB_STATUS_FROZEN          ? "; frozen by another client's grab"
                                                            : "; grab state unknown";
        return text;
    }

    void grab(char letter, std::uint16_t modifiers) {
        xcb_grab_key(m_connection, 1, root(), modifiers, code(static_cast<std::uint32_t>(letter)),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }

private:
    // Qt on X11 without a settings daemon, and GTK, take two presses of one button within this time and
    // this distance of each other for a double click.
    static constexpr std::chrono::milliseconds kDoubleClickTime{400};
    static constexpr int kDoubleClickDistance = 5;

    struct Press {
        std::chrono::steady_clock::time_point when;
        xcb_point_t at;
    };

    /// The last press of any typist of the process: the application under test remembers it across them.
    static std::optional<Press>& lastPress() {
        static std::optional<Press> press;
        return press;
    }

    static void waitOutDoubleClickAt(xcb_point_t at) {
        const std::optional<Press>& last = lastPress();
        if (!last || std::abs(at.x - last->at.x) > kDoubleClickDistance ||
            std::abs(at.y - last->at.y) > kDoubleClickDistance) {
            return;
        }
        std::this_thread::sleep_until(last->when + kDoubleClickTime);
    }

    xcb_point_t pointerOnRoot() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, root()), nullptr);
        const xcb_point_t at = reply ? xcb_point_t{reply->root_x, reply->root_y} : xcb_point_t{-1, -1};
        std::free(reply);
        return at;
    }

    static std::string hex(std::uint32_t value) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%x", value);
        return digits;
    }

    /// " (class, pid N)" for a window that names its class or process, empty otherwise.
    std::string describeWindow(xcb_window_t window) {
        const auto property = [this, window](const char* name, xcb_atom_t type) {
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr);
            const xcb_atom_t which = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(atom);
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, which, type, 0, 64), nullptr);
            std::string value;
            if (reply != nullptr) {
                value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply)));
                std::free(reply);
            }
            return value;
        };
        std::string parts;
        // WM_CLASS holds the instance and the class, each ending in a zero byte.
        const std::string windowClass = property("WM_CLASS", XCB_ATOM_STRING);
        if (!windowClass.empty()) {
            parts = windowClass.substr(windowClass.find('\0') + 1);
            parts.erase(parts.find_last_not_of('\0') + 1);
        }
        const std::string pid = property("_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (pid.size() == sizeof(std::uint32_t)) {
            std::uint32_t number = 0;
            std::memcpy(&number, pid.data(), sizeof number);
            parts += (parts.empty() ? "pid " : ", pid ") + std::to_string(number);
        }
        return parts.empty() ? std::string() : " (" + parts + ")";
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};
