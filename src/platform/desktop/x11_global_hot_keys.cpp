#include "platform/desktop/x11_global_hot_keys.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr std::uint16_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, kNumLock, XCB_MOD_MASK_LOCK | kNumLock};

}  // namespace

X11GlobalHotKeys::X11GlobalHotKeys(const QString& display, QObject* parent) : GlobalHotKeys(parent) {
    const QByteArray name = display.toLocal8Bit();
    m_connection = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalHotKeys::readEvents);
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    unregisterAll();
    if (m_symbols) {
        xcb_key_symbols_free(m_symbols);
    }
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

bool X11GlobalHotKeys::connected() const {
    return m_connection && !xcb_connection_has_error(m_connection);
}

void X11GlobalHotKeys::registerHotKey(const QString& id, const HotKeySequence& sequence,
                                      std::function<void()> onKeyDown) {
    if (!connected()) {
        throw std::runtime_error("no X display");
    }
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, sequence.keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        throw std::runtime_error("the key is not on this keyboard");
    }
    const std::uint8_t keycode = codes[0];
    std::free(codes);

    QList<std::uint16_t> done;
    for (const std::uint16_t locks : kLockCombinations) {
        const std::uint16_t modifiers = sequence.modifiers | locks;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            const int code = error->error_code;
            std::free(error);
            for (const std::uint16_t grabbed : done) {
                ungrab(keycode, grabbed);
            }
            xcb_flush(m_connection);
            throw std::runtime_error(code == XCB_ACCESS ? "the key is already grabbed by another program"
                                                        : "X error " + std::to_string(code));
        }
        done.append(modifiers);
    }
    for (const std::uint16_t modifiers : done) {
        m_grabs.append(Grab{id, keycode, modifiers, onKeyDown});
    }
    xcb_flush(m_connection);
    // The checks above may have read events that the socket notifier will not announce again.
    QTimer::singleShot(0, this, &X11GlobalHotKeys::readEvents);
}

void X11GlobalHotKeys::ungrab(std::uint8_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
}

void X11GlobalHotKeys::unregisterAll() {
    if (!connected()) {
        m_grabs.clear();
        return;
    }
    for (const Grab& grab : std::as_const(m_grabs)) {
        ungrab(grab.keycode, grab.modifiers);
    }
    m_grabs.clear();
    xcb_flush(m_connection);
}

void X11GlobalHotKeys::readEvents() {
    if (!connected()) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            for (const Grab& grab : std::as_const(m_grabs)) {
                if (grab.keycode == press->detail && grab.modifiers == press->state) {
                    // The handler may unregister keys; it runs on a copy.
                    const std::function<void()> handler = grab.onKeyDown;
                    QTimer::singleShot(0, this, handler);
                    break;
                }
            }
        }
        std::free(event);
    }
}
