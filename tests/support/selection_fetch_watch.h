#pragma once

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

/// Notes when another X client asks this process for the content of the clipboard or the PRIMARY
/// selection, as a program pasting them does (asking only for the formats does not count). Qt answers
/// the request in the same turn of the event loop, so once `fetched()` is true the other client has its
/// text and no longer waits on this process.
class SelectionFetchWatch final : private QAbstractNativeEventFilter {
public:
    SelectionFetchWatch() {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            m_connection = x11->connection();
            m_clipboard = atom("CLIPBOARD");
            m_targets = atom("TARGETS");
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SelectionFetchWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    SelectionFetchWatch(const SelectionFetchWatch&) = delete;
    SelectionFetchWatch& operator=(const SelectionFetchWatch&) = delete;

    bool fetched() const { return m_fetched; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            m_fetched =
                m_fetched || ((request->selection == m_clipboard || request->selection == XCB_ATOM_PRIMARY) &&
                              request->target != m_targets);
        }
        return false;
    }

    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    bool m_fetched = false;
};
