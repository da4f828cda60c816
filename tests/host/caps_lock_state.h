#pragma once

#include <xcb/xcb.h>
// xkb.h names a member `explicit`, which C++ reserves.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

/// Whether the X server's keyboard extension holds the Lock modifier locked now, asked over a
/// connection of its own.
inline bool capsLockLocked() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::free(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    xcb_xkb_get_state_reply_t* state =
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const bool locked = state && (state->lockedMods & XCB_MOD_MASK_LOCK) != 0;
    std::free(state);
    xcb_disconnect(connection);
    return locked;
}
