/*
 * Pastes text into the front window on X11 by way of the clipboard. paste saves what the clipboard
 * and PRIMARY hold, offers the text on both, waits, and sends the paste keys over an X connection
 * of its own. Meanwhile the native event filter watches the selection requests that Qt receives;
 * the first that asks for content schedules restore, which gives the saved data back. The
 * m_offered pointers tie the steps together: they show whether the clipboard still holds the
 * paster's own data, and once they are cleared the filter ignores requests.
 */
#include "host/dictation/x11_text_paster.h"

#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include <QtGui/qguiapplication_platform.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kLetterV = 0x0076;
constexpr std::uint32_t kInsert = 0xff63;

// WM_CLASS names of terminal emulators, lower case. Terminals read Ctrl+V as a control character and
// paste on Shift+Insert, some from the PRIMARY selection, which the paste fills as well.
const QStringList kTerminalClasses{QStringLiteral("xterm"),
                                   QStringLiteral("uxterm"),
                                   QStringLiteral("urxvt"),
                                   QStringLiteral("rxvt"),
                                   QStringLiteral("gnome-terminal"),
                                   QStringLiteral("gnome-terminal-server"),
                                   QStringLiteral("konsole"),
                                   QStringLiteral("xfce4-terminal"),
                                   QStringLiteral("mate-terminal"),
                                   QStringLiteral("lxterminal"),
                                   QStringLiteral("qterminal"),
                                   QStringLiteral("terminator"),
                                   QStringLiteral("tilix"),
                                   QStringLiteral("alacritty"),
                                   QStringLiteral("kitty"),
                                   QStringLiteral("st"),
                                   QStringLiteral("st-256color"),
                                   QStringLiteral("sakura"),
                                   QStringLiteral("terminology"),
                                   QStringLiteral("eterm"),
                                   QStringLiteral("guake"),
                                   QStringLiteral("tilda"),
                                   QStringLiteral("yakuake"),
                                   QStringLiteral("org.wezfurlong.wezterm"),
                                   QStringLiteral("foot"),
                                   QStringLiteral("kgx"),
                                   QStringLiteral("x-terminal-emulator")};

// Every format the clipboard holds, so a restore gives back images and rich text too.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data) {
    // Null data gives an empty object rather than a null pointer; restore reads an empty one as
    // nothing to give back.
    auto copy = std::make_unique<QMimeData>();
    if (data) {
        for (const QString& format : data->formats()) {
            copy->setData(format, data->data(format));
        }
    }
    return copy;
}

// Null without a GUI application or when Qt runs on another platform than X11. The connection
// belongs to Qt, so callers must not close it.
xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

X11TextPaster::X11TextPaster(Clock& clock) : m_clock(clock) {
    if (xcb_connection_t* connection = qtConnection()) {
        m_clipboardAtom = atomNamed(connection, "CLIPBOARD");
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11TextPaster::~X11TextPaster() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

X11TextPaster::PasteKeys X11TextPaster::pasteKeysFor(const QStringList& windowClass) {
    for (const QString& name : windowClass) {
        // Whole names are compared, without regard to case: XTerm becomes xterm and matches, while
        // a class that merely contains st does not. One matching name is enough, and an empty list
        // ends at Ctrl+V.
        if (kTerminalClasses.contains(name.toLower())) {
            return {kShiftL, kInsert};
        }
    }
    return {kControlL, kLetterV};
}

QCoro::Task<> X11TextPaster::paste(QString text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // While m_restore is set the filter ignores requests, so it has to be empty for a fetch of the
    // new text to count.
    m_restore.reset();
    // What the user put there since the last paste is theirs to get back; otherwise the last paste's
    // text still waits to be given back for what came before it.
    if (!m_offeredClipboard || clipboard->mimeData(QClipboard::Clipboard) != m_offeredClipboard) {
        // With A on the clipboard, a paste of B followed by a paste of C before the restore keeps
        // A here, because the clipboard still holds the offered B.
        m_earlierClipboard = copyOf(clipboard->mimeData(QClipboard::Clipboard));
    }
    if (!m_offeredSelection || clipboard->mimeData(QClipboard::Selection) != m_offeredSelection) {
        m_earlierSelection = copyOf(clipboard->mimeData(QClipboard::Selection));
    }
    auto* offeredClipboard = new QMimeData;
    offeredClipboard->setText(text);
    clipboard->setMimeData(offeredClipboard, QClipboard::Clipboard);
    // setMimeData takes ownership, so this is a weak pointer that turns null when the clipboard
    // deletes the data.
    m_offeredClipboard = offeredClipboard;
    auto* offeredSelection = new QMimeData;
    offeredSelection->setText(text);
    clipboard->setMimeData(offeredSelection, QClipboard::Selection);
    m_offeredSelection = offeredSelection;

    co_await m_clock.sleep(kKeyDelay);
    X11Workspace& workspace = X11Workspace::shared();
    // The active window is looked up after the wait, so the keys suit the window in front when
    // they are sent.
    postKeys(pasteKeysFor(workspace.windowClass(workspace.activeWindow())));
}

// Another program asking for the text's content, not only for its formats, is the paste being taken.
bool X11TextPaster::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returns false on all paths, so Qt still sees the request and answers it.
    if (eventType != "xcb_generic_event_t" || (!m_offeredClipboard && !m_offeredSelection) || m_restore) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    const bool ours = (request->selection == m_clipboardAtom && m_offeredClipboard) ||
                      (request->selection == XCB_ATOM_PRIMARY && m_offeredSelection);
    xcb_connection_t* connection = qtConnection();
    if (!ours || !connection) {
        return false;
    }
    for (const char* formatsOnly : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}) {
        if (request->target == atomNamed(connection, formatsOnly)) {
            return false;
        }
    }
    // Further fetches do not push this back, as m_restore is now set: with fetches at 0 and 400 ms
    // the restore still comes at 1000 ms.
    m_restore = m_clock.schedule(kRestoreDelay, [this] { restore(); });
    return false;
}

void X11TextPaster::restore() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto giveBack = [clipboard](QPointer<QMimeData>& offered, std::unique_ptr<QMimeData>& earlier,
                                      QClipboard::Mode mode) {
        // Three cases keep the current content: something else has replaced the paster's data,
        // nothing was saved, or the saved copy has no formats, as with an empty clipboard.
        if (offered && clipboard->mimeData(mode) == offered && earlier && !earlier->formats().isEmpty()) {
            clipboard->setMimeData(earlier.release(), mode);
        }
        // Cleared whether or not anything was given back; the next paste then saves the clipboard
        // afresh.
        offered.clear();
        earlier.reset();
    };
    giveBack(m_offeredClipboard, m_earlierClipboard, QClipboard::Clipboard);
    giveBack(m_offeredSelection, m_earlierSelection, QClipboard::Selection);
}

void X11TextPaster::postKeys(PasteKeys keys) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    const auto code = [symbols](std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // A keysym can sit on several keys; the first is taken. 0 stands for none, as X keycodes
        // start at 8.
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    };
    const xcb_keycode_t modifier = code(keys.modifier);
    const xcb_keycode_t key = code(keys.key);
    if (modifier != 0 && key != 0) {
        // The modifier encloses the key: Ctrl down, V down, V up, Ctrl up. Without the last
        // release the modifier would stay held down for the whole desktop.
        for (const auto& [type, pressed] :
             {std::pair{XCB_KEY_PRESS, modifier}, std::pair{XCB_KEY_PRESS, key},
              std::pair{XCB_KEY_RELEASE, key}, std::pair{XCB_KEY_RELEASE, modifier}}) {
            xcb_test_fake_input(connection, std::uint8_t(type), pressed, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }
    xcb_flush(connection);
    // The focus itself is not used. Waiting for this reply makes sure the server has handled the
    // key events before the connection closes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
}
