/*
 * Pastes dictated text through X11TextPaster on a real X server and checks that the receiver gets
 * it and that the clipboard's earlier contents come back at the right moment. The paster is driven
 * in two ways: on the system clock with a real window as the receiver, or on a fake clock with a
 * bare xcb client asking for the text. The clipboard is shared by the whole process, so a test
 * that pastes first puts its own contents there. This process owns the pasted text, and a receiver
 * can get it only while the event loop runs here, hence the polling waits.
 */
#include "host/dictation/x11_text_paster.h"

#include "host/accessibility/ax_queries.h"
#include "platform/time/clock.h"

#include "support/await_task.h"
#include "support/desktop_client.h"
#include "support/fake_clock.h"
#include "support/peer_app.h"
#include "support/selection_fetch_watch.h"
#include "support/settle_events.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(X11TextPaster, PastesIntoTheFrontApplicationAndGivesTheClipboardBack) {
    // The clipboard takes ownership of this object, so it is not deleted here. It carries two
    // formats, because a restore of the plain text alone would pass the text check and fail only
    // the HTML one.
    auto* earlier = new QMimeData;
    earlier->setText(QStringLiteral("the user's own words"));
    earlier->setHtml(QStringLiteral("<b>the user's own words</b>"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);

    // Set up before the paste, as the peer may ask for the clipboard as soon as the keys reach it.
    SelectionFetchWatch fetch;
    X11TextPaster paster(Clock::system());
    awaitTask(paster.paste(QStringLiteral("Dictated words")));
    // The peer fetches the clipboard from this process as it pastes; asking the peer over AT-SPI
    // meanwhile would block both, so the event loop serves the clipboard first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.fetched(); }, kDesktopWaitMs)) << "the peer took no paste";

    // The dictated words land directly behind the field's own "Field text", with no space put
    // between.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textDictated words"; },
        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    // The old contents return some time after the paste has finished, so this polls instead of
    // reading once.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == u"the user's own words"; }, kDesktopWaitMs));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml()) << "every format comes back";
}

// Another X client that asks for the clipboard's text, as a program pasting it does; the event loop runs
// meanwhile, so this program can answer.
QByteArray fetchClipboardText() {
    // A connection of its own makes this a foreign client to the X server. Reading through
    // QClipboard would not do: Qt answers from its own data while it owns the clipboard, and no
    // request would reach the paster.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto atom = [connection](const char* name) {
        // The 0 creates the atom if no client has named it yet. The reply is allocated by xcb and
        // has to be freed by the caller.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    };
    const xcb_window_t window = xcb_generate_id(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The window is never mapped. It exists because a selection request needs a window whose
    // property receives the answer.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = atom("QUILLOX_FETCHED");
    xcb_convert_selection(connection, window, atom("CLIPBOARD"), atom("UTF8_STRING"), property,
                          XCB_CURRENT_TIME);
    // xcb buffers requests; unflushed, this one would stay here and the wait below would run out.
    xcb_flush(connection);
    QByteArray text;
    bool notified = false;
    // A blocking wait for the X event would hang, since the owner that has to answer lives on this
    // same thread.
    const bool answered = QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                // The top bit marks an event sent by another client, as a selection owner's answer
                // is: 31 arrives as 159, and the mask gives 31 again. Once set, the flag stays set
                // while the rest of the queue is drained.
                notified = notified || (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                std::free(event);
            }
            return notified;
        },
        kDesktopWaitMs);
    // A refused request also counts as answered, but leaves no property, so its value has length 0
    // and the result is empty, as it is after a timeout. The length limit counts units of four
    // bytes: 65536 of them allow 262144 bytes.
    xcb_get_property_reply_t* value =
        !answered ? nullptr
                  : xcb_get_property_reply(
                        connection,
                        xcb_get_property(connection, 1, window, property, XCB_ATOM_ANY, 0, 1 << 16), nullptr);
    if (value) {
        text = QByteArray(static_cast<const char*>(xcb_get_property_value(value)),
                          xcb_get_property_value_length(value));
        std::free(value);
    }
    xcb_disconnect(connection);
    return text;
}

TEST(X11TextPaster, LeavesAClipboardThatChangedMeanwhile) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    FakeClock clock;
    X11TextPaster paster(clock);
    // The paste is started but not yet awaited: it waits on the fake clock, which moves only when
    // the test advances it.
    auto pasting = paster.paste(QStringLiteral("pasted"));
    clock.advance(X11TextPaster::kKeyDelay);
    awaitTask(std::move(pasting));
    // Taking the text is what makes the restore due, so from here on only the newer contents can
    // hold it back.
    EXPECT_EQ(fetchClipboardText(), QByteArrayLiteral("pasted"));
    QGuiApplication::clipboard()->setText(QStringLiteral("copied since"));
    clock.advance(X11TextPaster::kRestoreDelay * 2);
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied since"));
}

// A front window that takes no paste: the text stays on the clipboard for the user to paste by hand.
TEST(X11TextPaster, KeepsTheTextUntilAProgramTakesIt) {
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own words"));
    FakeClock clock;
    X11TextPaster paster(clock);
    auto pasting = paster.paste(QStringLiteral("Dictated words"));
    clock.advance(X11TextPaster::kKeyDelay);
    awaitTask(std::move(pasting));
    // Time alone never brings the old contents back; no client has asked for the text so far.
    clock.advance(X11TextPaster::kRestoreDelay * 5);
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Dictated words"));
    // The primary selection carries the text too, so a program that pastes from there gets the
    // same words.
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("Dictated words"));

    // This fetch counts as the paste being taken, and a single restore delay after it is enough.
    EXPECT_EQ(fetchClipboardText(), QByteArrayLiteral("Dictated words"));
    clock.advance(X11TextPaster::kRestoreDelay);
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own words"))
        << "given back once the text was taken";
}

// Terminals read Ctrl+V as a control character: the paste uses the keys they paste with.
TEST(X11TextPaster, PastesIntoATerminal) {
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own words"));
    const QTemporaryDir folder;
    const QString ready = folder.filePath(QStringLiteral("ready"));
    const QString received = folder.filePath(QStringLiteral("received"));
    // Its 14 bytes become the count for dd, which stops after exactly that many. The shell creates
    // the ready file after stty, so once the file exists the terminal passes bytes on raw, without
    // waiting for a line end.
    const QByteArray dictated = QByteArrayLiteral("Dictated words");
    // The terminal hands each byte over as it comes, and says when it listens.
    DesktopClient terminal(QStringLiteral("xterm"),
                           {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("stty raw -echo; touch '%1'; dd bs=1 count=%2 of='%3' 2>/dev/null")
                                .arg(ready)
                                .arg(dictated.size())
                                .arg(received)});
    ASSERT_TRUE(terminal.ready());
    ASSERT_TRUE(activateWindow(terminal.windowId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, kDesktopWaitMs));

    X11TextPaster paster(Clock::system());
    awaitTask(paster.paste(QString::fromLatin1(dictated)));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Opened anew on each poll: a file that is not there yet or only partly filled just
            // means another round.
            QFile file(received);
            return file.open(QIODevice::ReadOnly) && file.readAll() == dictated;
        },
        kDesktopWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == u"the user's own words"; }, kDesktopWaitMs));
}

TEST(X11TextPaster, ChoosesThePasteKeysByTheWindowClass) {
    using Keys = X11TextPaster::PasteKeys;
    // Both pairs are X keysyms with the modifier first: left Control with v, and left Shift with
    // Insert.
    const Keys controlV{0xffe3, 0x0076};
    const Keys shiftInsert{0xffe1, 0xff63};
    EXPECT_EQ(X11TextPaster::pasteKeysFor({QStringLiteral("xterm"), QStringLiteral("XTerm")}), shiftInsert);
    EXPECT_EQ(X11TextPaster::pasteKeysFor(
                  {QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal")}),
              shiftInsert);
    EXPECT_EQ(X11TextPaster::pasteKeysFor({QStringLiteral("mousepad"), QStringLiteral("Mousepad")}),
              controlV);
    // A window that tells no class gets the keys of an ordinary application.
    EXPECT_EQ(X11TextPaster::pasteKeysFor({}), controlV);
}

}  // namespace
