#include "host/dictation/x11_text_paster.h"

#include "platform/time/clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kLetterV = 0x0076;

// Every format the clipboard holds, so a restore gives back images and rich text too.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data) {
    auto copy = std::make_unique<QMimeData>();
    if (data) {
        for (const QString& format : data->formats()) {
            copy->setData(format, data->data(format));
        }
    }
    return copy;
}

}  // namespace

X11TextPaster::X11TextPaster(Clock& clock) : m_clock(clock) {}

X11TextPaster::~X11TextPaster() = default;

QCoro::Task<> X11TextPaster::paste(QString text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A paste before the last one's restore keeps what the user had before both.
    if (!m_earlier) {
        m_earlier = copyOf(clipboard->mimeData());
    }
    clipboard->setText(text);
    co_await m_clock.sleep(kKeyDelay);
    postControlV();
    // Put back what the user had, unless the clipboard changed since.
    m_restore = m_clock.schedule(kRestoreDelay, [this, text] {
        QClipboard* now = QGuiApplication::clipboard();
        if (now->text() == text && !m_earlier->formats().isEmpty()) {
            now->setMimeData(copyOf(m_earlier.get()).release());
        }
        m_earlier.reset();
    });
}

void X11TextPaster::postControlV() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    const auto code = [symbols](uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    };
    const xcb_keycode_t control = code(kControlL);
    const xcb_keycode_t letter = code(kLetterV);
    if (control != 0 && letter != 0) {
        for (const auto& [type, key] :
             {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, letter},
              std::pair{XCB_KEY_RELEASE, letter}, std::pair{XCB_KEY_RELEASE, control}}) {
            xcb_test_fake_input(connection, uint8_t(type), key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }
    xcb_flush(connection);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
}
