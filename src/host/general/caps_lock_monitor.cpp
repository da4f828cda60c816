/*
 * Turns the CapsLock key into a tap or hold gesture and keeps its lock from staying on. start
 * opens a private X connection, grabs the key and watches the XKB state; readEvents then drains
 * that connection and passes presses to handleCapsLock, while checkRelease polls for the key going
 * up. Whether m_longPressTimer is still set at the release separates a tap from a hold. stop takes
 * all of it down and also cleans up after a start that fails halfway.
 */
#include "host/general/caps_lock_monitor.h"

#include "host/general/host_log.h"
#include "platform/time/clock.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a member `explicit`, which C++ reserves.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace {

constexpr std::uint32_t kCapsLockKeysym = 0xffe5;
constexpr std::chrono::milliseconds kReleasePoll{10};

/// The locked modifiers of the core keyboard, or nothing when the server does not answer.
std::optional<std::uint8_t> readLockedModifiers(xcb_connection_t* connection) {
    xcb_xkb_get_state_reply_t* reply =
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!reply) {
        return std::nullopt;
    }
    const std::uint8_t locked = reply->lockedMods;
    std::free(reply);
    return locked;
}

}  // namespace

CapsLockMonitor::CapsLockMonitor(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_releasePoll(new QTimer(this)) {
    m_releasePoll->setInterval(kReleasePoll);
    m_releasePoll->setTimerType(Qt::PreciseTimer);
    connect(m_releasePoll, &QTimer::timeout, this, &CapsLockMonitor::checkRelease);
}

CapsLockMonitor::~CapsLockMonitor() {
    stop();
}

CapsLockMonitor& CapsLockMonitor::shared() {
    static CapsLockMonitor* monitor = new CapsLockMonitor(Clock::system());
    return *monitor;
}

void CapsLockMonitor::start() {
    HostLog::line(QStringLiteral("🔒 Starting Smart CapsLock Monitor..."));
    if (isStarted()) {
        HostLog::line(QStringLiteral("⚠️ Smart CapsLock Monitor already running"));
        return;
    }
    m_connection = xcb_connect(nullptr, nullptr);
    // Every failure goes through stop, which closes the connection again and so leaves the monitor
    // ready for another start.
    const auto fail = [this](const QString& reason) {
        HostLog::line(QStringLiteral("❌ Failed to create CapsLock event tap: %1").arg(reason));
        stop();
    };
    if (xcb_connection_has_error(m_connection)) {
        fail(QStringLiteral("no X display"));
        return;
    }
    xcb_xkb_use_extension_reply_t* xkb = xcb_xkb_use_extension_reply(
        m_connection, xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool xkbSupported = xkb && xkb->supported;
    std::free(xkb);
    if (!xkbSupported || !watchLockState()) {
        fail(QStringLiteral("the X server has no keyboard extension"));
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    if (!grabCapsLock()) {
        fail(QStringLiteral("another program holds the CapsLock key"));
        return;
    }
    // Handles a lock that was already on before the start, for which no state event would come.
    clearLock();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CapsLockMonitor::readEvents);
    // The replies above may have brought events that the notifier will not announce again.
    QTimer::singleShot(0, this, &CapsLockMonitor::readEvents);
    HostLog::line(QStringLiteral("✅ Smart CapsLock Monitor started successfully"));
}

void CapsLockMonitor::stop() {
    // The notifier goes first, since it watches the socket that xcb_disconnect closes.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_symbols) {
        xcb_key_symbols_free(m_symbols);
        m_symbols = nullptr;
    }
    if (m_connection) {
        // Closing the connection releases the grab.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    m_keycode = 0;
    // A stop in the middle of a press ends it silently: neither tap nor hold end is reported.
    m_isPressed = false;
    m_releasePoll->stop();
    m_longPressTimer.reset();
}

bool CapsLockMonitor::grabCapsLock() {
    // On a mapping change the key may have moved to another keycode, so the old grab is released
    // before the lookup.
    if (m_keycode != 0) {
        xcb_ungrab_key(m_connection, m_keycode, m_root, XCB_MOD_MASK_ANY);
        m_keycode = 0;
    }
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, kCapsLockKeysym);
    const xcb_keycode_t keycode = codes ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    if (keycode == XCB_NO_SYMBOL) {
        // A keyboard without CapsLock: nothing to grab, nothing to report.
        return true;
    }
    // XCB_MOD_MASK_ANY covers the key with all modifier combinations, such as Shift held or Num
    // Lock on; the request fails if another client has grabbed one of them.
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 0, m_root, XCB_MOD_MASK_ANY, keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
        std::free(error);
        return false;
    }
    m_keycode = keycode;
    return true;
}

bool CapsLockMonitor::watchLockState() {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (!extension || !extension->present) {
        return false;
    }
    // All XKB events arrive under this one code; readEvents tells them apart by xkbType.
    m_xkbEventBase = extension->first_event;
    const xcb_void_cookie_t cookie =
        xcb_xkb_select_events_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY,
                                      0, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
        std::free(error);
        return false;
    }
    return true;
}

void CapsLockMonitor::clearLock() {
    const std::optional<std::uint8_t> locked = readLockedModifiers(m_connection);
    // Returning when the lock is off also ends the exchange with readEvents: the request below
    // causes one more state event, which has the bit cleared.
    if (!locked || (*locked & XCB_MOD_MASK_LOCK) == 0) {
        return;
    }
    // Just the Lock bit is named as affected, with value 0. Locked modifiers 0x12, that is Lock
    // 0x02 and Mod2 0x10, become 0x10, so Num Lock, which is usually Mod2, stays on.
    xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0, 0);
    xcb_flush(m_connection);
}

void CapsLockMonitor::readEvents() {
    // A callback may stop the monitor, which closes the connection under this loop.
    QPointer<CapsLockMonitor> self(this);
    while (self && m_connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event) {
            break;
        }
        const std::uint8_t type = event->response_type & ~0x80;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (key->detail == m_keycode && type == XCB_KEY_PRESS) {
                // The grab's press holds the whole keyboard until the key is up; give the other keys back
                // to the focused window at once and watch the key's state for its release instead.
                xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
                xcb_flush(m_connection);
                handleCapsLock(true);
                m_releasePoll->start();
            } else if (key->detail == m_keycode) {
                // Whichever notices the release first, this event or the poll, wins;
                // handleCapsLock ignores the second.
                handleCapsLock(false);
            }
        } else if (type == m_xkbEventBase) {
            const auto* notify = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            if (notify->xkbType == XCB_XKB_STATE_NOTIFY && (notify->lockedMods & XCB_MOD_MASK_LOCK) != 0) {
                clearLock();
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            // The symbol table must be current before grabCapsLock looks the key up in it.
            xcb_refresh_keyboard_mapping(m_symbols, mapping);
            if (mapping->request == XCB_MAPPING_KEYBOARD && !grabCapsLock()) {
                HostLog::line(QStringLiteral(
                    "❌ Failed to create CapsLock event tap: another program holds the CapsLock key"));
            }
            xcb_flush(m_connection);
        }
        std::free(event);
    }
}

void CapsLockMonitor::checkRelease() {
    if (!m_connection || !m_isPressed) {
        m_releasePoll->stop();
        return;
    }
    xcb_query_keymap_reply_t* keymap =
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    // The keymap has one bit per keycode: for keycode 66 it is bit 2 of byte 8, since 66 / 8 is 8
    // and 66 % 8 is 2. No reply counts as released, so a lost connection cannot leave the key
    // pressed for good.
    const bool down = keymap && (keymap->keys[m_keycode / 8] & (1 << (m_keycode % 8))) != 0;
    std::free(keymap);
    if (!down) {
        handleCapsLock(false);
    }
}

void CapsLockMonitor::handleCapsLock(bool isDown) {
    if (isDown) {
        // Repeated presses while the key is held must not restart the timer.
        if (m_isPressed) {
            return;
        }
        m_isPressed = true;
        m_longPressTimer = m_clock.schedule(holdThreshold, [self = QPointer<CapsLockMonitor>(this)] {
            if (self) {
                self->fireHoldStart();
            }
        });
        return;
    }
    if (!m_isPressed) {
        return;
    }
    m_isPressed = false;
    m_releasePoll->stop();
    // A timer still set means the threshold has not been reached: the press was a tap, and
    // dropping the timer keeps the hold from starting. An empty one means fireHoldStart has run,
    // so the release ends the hold.
    if (m_longPressTimer) {
        m_longPressTimer.reset();
        if (m_onTap) {
            m_onTap();
        }
    } else if (m_onHoldEnd) {
        m_onHoldEnd();
    }
}

void CapsLockMonitor::fireHoldStart() {
    if (m_onHoldStart) {
        m_onHoldStart();
    }
    // Emptying the timer is what marks the press as a hold for handleCapsLock.
    m_longPressTimer.reset();
}
