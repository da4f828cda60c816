/*
 * Checks window lookup, element attributes, window tracking, placement and workspace events on a
 * live X desktop. Many tests start a PeerApp, a separate application with real windows, steer it
 * with send() and poll until the desktop shows the effect, because peer, window manager and test
 * run independently. The workspace event tests need no peer: they create unmapped windows with
 * made-up process ids and write the root properties a window manager would write, which puts the
 * order of the changes under the test's control.
 */
#include "host/accessibility/accessibility_windows_manager.h"
#include "host/accessibility/ax_queries.h"
#include "host/general/window_placement.h"

#include "support/peer_app.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QCoreApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const QString kPeerName = QStringLiteral("QuilloxPeer");

// A connection of the test's own that writes root properties as the window manager does and puts
// them back as they were when it ends.
class RootPropertyWriter {
public:
    // The root lookup needs the open connection. This works because m_connection is declared
    // before m_root and members are built in declaration order.
    RootPropertyWriter()
        : m_connection(xcb_connect(nullptr, nullptr)),
          m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    // Puts the properties back before destroying the windows, so that the lists on the root no
    // longer name them when they go. The round trip then waits until the server has done all this
    // before the connection closes.
    ~RootPropertyWriter() {
        // Goes backwards, so the property first changed last is restored first: in the tests here
        // the active window comes before the client list.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            writeWords(m_root, it->first, it->second);
        }
        for (const xcb_window_t window : m_windows) {
            xcb_destroy_window(m_connection, window);
        }
        roundTrip();
        xcb_disconnect(m_connection);
    }
    // A copy would restore the properties and close the same connection a second time.
    RootPropertyWriter(const RootPropertyWriter&) = delete;
    RootPropertyWriter& operator=(const RootPropertyWriter&) = delete;

    /// A window no window manager takes on (it is never mapped) owned by `pid`.
    xcb_window_t unmappedWindow(std::uint32_t pid) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        // An input-only window is enough, since it is never shown: it just has to exist and carry
        // the process id.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        writeWords(window, atom("_NET_WM_PID"), {pid});
        m_windows.append(window);
        return window;
    }
    // Gives the property's 32-bit words, or an empty list when the request fails or the property
    // does not exist. One request reads at most 1024 words.
    QList<std::uint32_t> rootWords(const char* property) {
        const xcb_atom_t name = atom(property);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, name, XCB_ATOM_ANY, 0, 1024), nullptr);
        QList<std::uint32_t> words;
        if (reply) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The reply gives its length in bytes, so 12 bytes make 3 words.
            words = QList<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
            std::free(reply);
        }
        return words;
    }
    /// Writes a WINDOW-list root property; the first write of each keeps its old value to restore.
    void writeRootWindows(const char* property, const QList<std::uint32_t>& windows) {
        const xcb_atom_t name = atom(property);
        // Without this check a second write would save the test's own earlier value, and the
        // destructor would restore that one.
        if (std::none_of(m_saved.cbegin(), m_saved.cend(),
                         [name](const auto& saved) { return saved.first == name; })) {
            m_saved.append({name, rootWords(property)});
        }
        writeWords(m_root, name, windows);
    }
    /// Returns once the server has carried out every request so far and sent out the events they raised.
    void roundTrip() {
        // The second request comes after the server has flushed what it queued for every client in the
        // cycle that answered the first.
        for (int i = 0; i < 2; ++i) {
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        }
    }

private:
    // The 0 tells the server to create a name it does not know yet, so XCB_ATOM_NONE is left for a
    // request that failed.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }
    // Replaces the whole value with 32-bit items. The type follows from the name: a process id is
    // a plain number, and the other properties written here are lists of windows.
    void writeWords(xcb_window_t window, xcb_atom_t name, const QList<std::uint32_t>& words) {
        const xcb_atom_t type =
            name == atom("_NET_WM_PID") ? xcb_atom_t{XCB_ATOM_CARDINAL} : xcb_atom_t{XCB_ATOM_WINDOW};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, name, type, 32,
                            static_cast<std::uint32_t>(words.size()), words.constData());
        // xcb only queues the request; the flush sends it, so that other clients can see the
        // change without a further call from the test.
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    QList<xcb_window_t> m_windows;
    QList<std::pair<xcb_atom_t, QList<std::uint32_t>>> m_saved;
};

// The first element below `root` with `role`, and how many levels below it sits.
std::optional<std::pair<AxElement, int>> findDescendant(const AxElement& root, const QString& role,
                                                        int depth = 0) {
    // The search goes depth first, so a match deep inside an earlier child wins over a shallower
    // one in a later child. Direct children are level 1, and the root itself is not compared.
    const QList<AxElement> children = axAttribute(root, AxAttribute::kChildren).value<QList<AxElement>>();
    for (const AxElement& child : children) {
        if (axAttribute(child, AxAttribute::kRole).toString() == role) {
            return std::make_pair(child, depth + 1);
        }
        if (auto found = findDescendant(child, role, depth + 1)) {
            return found;
        }
    }
    return std::nullopt;
}

TEST(WindowOfProcess, IsThePeersNormalWindow) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    const std::optional<AxElement> window = windowOfProcess(peer.pid());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowId(), peer.windowId());
    EXPECT_TRUE(isStandardWindow(*window));
    EXPECT_EQ(owningAppName(*window), kPeerName);
    EXPECT_EQ(windowDisplayTitle(*window), QStringLiteral("Peer Window - ") + kPeerName);
    EXPECT_EQ(axAttribute(*window, AxAttribute::kTitle).toString(), QStringLiteral("Peer Window"));
    const std::optional<QSizeF> size = axSize(*window);
    ASSERT_TRUE(size);
    // Only a lower bound, because the window manager has a say in the final size.
    EXPECT_GE(size->width(), 480);
    EXPECT_FALSE(isFinderDesktop(*window));
}

TEST(WindowOfProcess, PassesOverADialogAboveTheWindow) {
    PeerApp peer({QStringLiteral("--dialog")});
    ASSERT_TRUE(peer.ready());
    const std::optional<AxElement> window = windowOfProcess(peer.pid());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowId(), peer.windowId());
    // The application's children include the dialog, which shows that it really is open: two
    // windows exist, and just one of them counts as standard.
    const QList<AxElement> all =
        axAttribute(AxElement::application(peer.pid()), AxAttribute::kChildren).value<QList<AxElement>>();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(standardWindowsOfProcess(peer.pid()).size(), 1);
}

// Without maximise the window has no zoom button and does not count as standard, although its
// close button remains. Since the peer opens no other window here, the process has none to offer.
TEST(WindowOfProcess, IsNoneForAWindowThatCannotBeMaximised) {
    PeerApp peer({QStringLiteral("--no-maximize")});
    ASSERT_TRUE(peer.ready());
    EXPECT_FALSE(isStandardWindow(peer.window()));
    EXPECT_FALSE(axZoomButton(peer.window()));
    EXPECT_TRUE(axCloseButton(peer.window()));
    EXPECT_EQ(windowOfProcess(peer.pid()), std::nullopt);
}

TEST(WindowOfProcess, FollowsTheRaisedOfTwoWindows) {
    PeerApp peer({QStringLiteral("--second"), QStringLiteral("Second Window")});
    ASSERT_TRUE(peer.ready());
    // The second window has to come up first: a lookup that returned the same window every time
    // would fail one of the two waits.
    ASSERT_TRUE(peer.send(QStringLiteral("raise-second")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<AxElement> window = windowOfProcess(peer.pid());
            return window &&
                   axAttribute(*window, AxAttribute::kTitle).toString() == QLatin1String("Second Window");
        },
        kDesktopWaitMs));
    // Raising the first one again shows that the answer follows the latest raise and not the order
    // in which the windows were made.
    ASSERT_TRUE(peer.send(QStringLiteral("raise")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<AxElement> window = windowOfProcess(peer.pid());
            return window && window->windowId() == peer.windowId();
        },
        kDesktopWaitMs));
}

TEST(WindowOfProcess, KeepsTheWindowOfAnApplicationWithoutAccessibility) {
    PeerApp peer({QStringLiteral("--accessibility-off")});
    ASSERT_TRUE(peer.ready());
    const std::optional<AxElement> window = windowOfProcess(peer.pid());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowId(), peer.windowId());
    // With accessibility off the element has no children, yet its window id and position are still
    // available, so the lookup must not depend on the accessibility tree.
    EXPECT_TRUE(axAttribute(*window, AxAttribute::kChildren).value<QList<AxElement>>().isEmpty());
    EXPECT_TRUE(axPosition(*window));
}

TEST(WindowOfProcess, AnElementOfAQuitApplicationHasNoOwner) {
    // Declared outside the block so that the element outlives the peer, which ends with the block.
    std::optional<AxElement> window;
    {
        PeerApp peer({});
        ASSERT_TRUE(peer.ready());
        window = windowOfProcess(peer.pid());
        ASSERT_TRUE(window);
    }
    // The window leaves the client list some time after the peer ends; until then the owner could
    // still be found.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !X11Workspace::shared().clientList().contains(window->windowId()); }, kDesktopWaitMs));
    EXPECT_EQ(owningAppName(*window), std::nullopt);
    EXPECT_TRUE(windowDisplayTitle(*window).endsWith(QStringLiteral(" - Unknown App")));
}

TEST(WindowOfProcess, AnEmptyTitleLeavesABlankBeforeTheHyphen) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    // With no text after it, the command empties the title; a later test sends it with a new
    // title.
    ASSERT_TRUE(peer.send(QStringLiteral("rename")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return axAttribute(peer.window(), AxAttribute::kTitle).toString().isEmpty(); },
                        kDesktopWaitMs));
    EXPECT_EQ(windowDisplayTitle(peer.window()), QStringLiteral(" - ") + kPeerName);
}

TEST(WindowOfProcess, TheDesktopBelongsToItsOwnProcessOnly) {
    PeerApp desktop({QStringLiteral("--type"), QStringLiteral("desktop"), QStringLiteral("--caption"),
                     QStringLiteral("Desktop")});
    PeerApp other({});
    ASSERT_TRUE(desktop.ready());
    ASSERT_TRUE(other.ready());
    EXPECT_TRUE(isFinderDesktop(desktop.window()));
    EXPECT_EQ(axAttribute(desktop.window(), AxAttribute::kRole).toString(), QStringLiteral("AXScrollArea"));
    // The element of a whole application counts as the desktop too, if its process owns the
    // desktop window. The second peer runs at the same time to show that a desktop on the screen
    // does not make other processes match.
    EXPECT_TRUE(isFinderDesktop(AxElement::application(desktop.pid())));
    EXPECT_FALSE(isFinderDesktop(other.window()));
    EXPECT_FALSE(isFinderDesktop(AxElement::application(other.pid())));
}

TEST(RunningApplications, DescribeThePeerByItsWindowClass) {
    // A chosen size and a single colour make the icon recognisable: the pixel at (24, 24), the
    // middle of 48 by 48, must have this colour.
    PeerApp peer({QStringLiteral("--icon-size"), QStringLiteral("48"), QStringLiteral("--colour"),
                  QStringLiteral("#3366cc")});
    ASSERT_TRUE(peer.ready());
    X11Workspace& workspace = X11Workspace::shared();
    const std::optional<RunningApplication> application = workspace.applicationWithPid(peer.pid());
    ASSERT_TRUE(application);
    // No desktop file names the peer, so its window class does.
    EXPECT_EQ(application->name, kPeerName);
    EXPECT_EQ(application->bundleId, kPeerName);
    EXPECT_TRUE(application->regular);
    EXPECT_TRUE(workspace.runningApplications().contains(*application));

    const QImage icon = workspace.applicationIcon(*application);
    ASSERT_EQ(icon.size(), QSize(48, 48));
    EXPECT_EQ(icon.pixelColor(24, 24), QColor(QStringLiteral("#3366cc")));

    // The test's own process has to be found in the same way, under its own name and not the
    // peer's.
    const std::optional<RunningApplication> own =
        workspace.applicationWithPid(static_cast<qint32>(QCoreApplication::applicationPid()));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name, QStringLiteral("Quillox"));
}

TEST(ElementAttributes, ReadTheFieldsInsideTheWindow) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    const auto field = findDescendant(peer.window(), QStringLiteral("AXTextField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(axAttribute(field->first, AxAttribute::kTitle).toString(), QStringLiteral("Deep field"));
    EXPECT_EQ(axAttribute(field->first, AxAttribute::kValue).toString(), QStringLiteral("Field text"));
    const auto notes = findDescendant(peer.window(), QStringLiteral("AXTextArea"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(axAttribute(notes->first, AxAttribute::kValue).toString(),
              QStringLiteral("First line\nSecond line"));

    // The position comes from the element and the frame from the workspace, so the check also
    // shows that both use the same screen coordinates. A position relative to the window would
    // fall outside a frame placed further away.
    const std::optional<QPointF> fieldPosition = axPosition(field->first);
    const std::optional<QRect> frame = X11Workspace::shared().windowFrame(peer.windowId());
    ASSERT_TRUE(fieldPosition && frame);
    EXPECT_TRUE(frame->contains(fieldPosition->toPoint())) << fieldPosition->x() << "," << fieldPosition->y();
}

TEST(WindowTracking, AFieldFourLevelsDownRecordsItsWindow) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    const auto field = findDescendant(peer.window(), QStringLiteral("AXTextField"));
    ASSERT_TRUE(field);
    // Pins the depth so that the test keeps its point: trackWindow has to climb four levels from
    // the field to reach the window.
    EXPECT_EQ(field->second, 4);

    AccessibilityWindowsManager manager;
    const std::optional<TrackedWindow> tracked = manager.trackWindow(field->first, peer.pid());
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->element.windowId(), peer.windowId());
    EXPECT_EQ(tracked->title, QStringLiteral("Peer Window - ") + kPeerName);
    EXPECT_EQ(manager.windowsMatching(peer.window()).size(), 1);
    // What is stored is the window and not the element that was passed in, so a search by the
    // field finds nothing.
    EXPECT_TRUE(manager.windowsMatching(field->first).isEmpty());
}

TEST(WindowTracking, TrackingAgainKeepsOneEntryWithTheNewTitleInItsPlace) {
    PeerApp first({});
    PeerApp second({QStringLiteral("--caption"), QStringLiteral("Other Window")});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    AccessibilityWindowsManager manager;
    ASSERT_TRUE(manager.trackWindow(first.window(), first.pid()));
    ASSERT_TRUE(manager.trackWindow(second.window(), second.pid()));
    ASSERT_TRUE(first.send(QStringLiteral("rename Renamed Window")));
    // Tracking again before the new title has arrived would record the old one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return axAttribute(first.window(), AxAttribute::kTitle).toString() ==
                   QLatin1String("Renamed Window");
        },
        kDesktopWaitMs));
    // This must update the entry where it stands: index 0 gets the new title and index 1 stays
    // with the second peer. A plain append would give three entries, and removing and adding again
    // would swap the two.
    ASSERT_TRUE(manager.trackWindow(first.window(), first.pid()));

    ASSERT_EQ(manager.trackedWindows().size(), 2);
    EXPECT_EQ(manager.trackedWindows()[0].title, QStringLiteral("Renamed Window - ") + kPeerName);
    EXPECT_EQ(manager.trackedWindows()[1].pid, second.pid());
}

TEST(WindowPlacement, ARealWindowEndsAtTheRightEdge) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Placed"));
    window.setGeometry(300, 300, 400, 250);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kDesktopWaitMs));
    QScreen* screen = window.screen();
    // QRect::right() is the last pixel inside, one less than left plus width, which is why the
    // expected rect below adds 1. With an available width of 1920 from 0 and a frame of 400, x is
    // 1919 + 1 - 3 - 400 = 1517.
    const QRect available = screen->availableGeometry();
    // Taken before the move, because the placement changes position and height but must keep this
    // width, frame included.
    const int width = window.frameGeometry().width();
    moveToPosition(&window, screen, WindowPosition::rightEdge);
    // The animation is a child of the window and is found by its object name, so renaming it
    // breaks this test.
    auto* animation = window.findChild<QVariantAnimation*>(QStringLiteral("windowPlacementAnimation"));
    ASSERT_NE(animation, nullptr);
    // QPointer becomes null when its object is deleted, so the wait below ends once the animation
    // has finished and removed itself.
    QPointer<QVariantAnimation> running(animation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.isNull(); }, kDesktopWaitMs));
    // The X server reports the animation's last frames one after the other: the edge may be reached a
    // frame before the full height.
    const QRect placed(available.right() + 1 - 3 - width, available.top(), width, available.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == placed; }, kDesktopWaitMs))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}

// Taking on the second new client flushes the workspace's event connection while the activation the
// first one's report caused is already on its way: xcb reads it then, before anyone asked for events.
TEST(WorkspaceEvents, AnActivationReadWhileTakingOnAClientIsReported) {
    // A new workspace instead of the shared one, so its front application cannot be left over from
    // an earlier test.
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    RootPropertyWriter desktop;
    constexpr std::uint32_t kActivatedPid = 999999;
    // The windows get the ids 999998, 999997 and 999999. As they all differ, a front process of
    // 999999 can come only from the activated window.
    const xcb_window_t first = desktop.unmappedWindow(kActivatedPid - 1);
    const xcb_window_t second = desktop.unmappedWindow(kActivatedPid - 2);
    const xcb_window_t activated = desktop.unmappedWindow(kActivatedPid);
    // Runs in the middle of the workspace's own handling, when the first window has been reported.
    // The round trip holds the handler until the server has sent out the activation event, so it
    // is already on its way when the workspace goes on.
    QObject::connect(&workspace, &X11Workspace::windowChanged,
                     [&](X11Workspace::WindowId window, qint32, X11Workspace::WindowChange change) {
                         if (window == first && change == X11Workspace::WindowChange::Created) {
                             desktop.writeRootWindows("_NET_ACTIVE_WINDOW", {activated});
                             desktop.roundTrip();
                         }
                     });
    // Starts from the current list, so the workspace sees three new windows and no real client
    // disappearing.
    QList<std::uint32_t> clients = desktop.rootWords("_NET_CLIENT_LIST");
    clients << first << second << activated;
    desktop.writeRootWindows("_NET_CLIENT_LIST", clients);

    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.reportedFrontmostPid() == qint32(kActivatedPid); },
                                kDesktopWaitMs));
}

// The window manager may clear the active window on the way from one window to the next.
struct FocusHandover {
    const char* name;
    // Chooses the window that becomes active after the gap: one of the second process, or the
    // first window again.
    bool toAnotherApplication;
    // The expected signals in order, in the format the test's report lambda writes; empty means
    // that no signal may come.
    QStringList reports;
};

// GoogleTest finds this function by its name and argument types and uses it to show a failing case
// by name instead of by its bytes.
void PrintTo(const FocusHandover& handover, std::ostream* out) {
    *out << handover.name;
}

class WorkspaceHandover : public testing::TestWithParam<FocusHandover> {};

TEST_P(WorkspaceHandover, AMomentWithoutAnActiveWindowChangesNoApplication) {
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    RootPropertyWriter desktop;
    constexpr std::uint32_t kFirstPid = 999001;
    constexpr std::uint32_t kSecondPid = 999002;
    const xcb_window_t first = desktop.unmappedWindow(kFirstPid);
    const xcb_window_t second = desktop.unmappedWindow(kSecondPid);
    // The client list is written before the active window, so that both windows are listed as
    // clients when one of them becomes active.
    desktop.writeRootWindows("_NET_CLIENT_LIST", desktop.rootWords("_NET_CLIENT_LIST") << first << second);
    desktop.writeRootWindows("_NET_ACTIVE_WINDOW", {first});
    // The first application must be in front before the signals are connected below; otherwise its
    // own activation would end up in the reports.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.reportedFrontmostPid() == qint32(kFirstPid); },
                                kDesktopWaitMs));

    QStringList reports;
    const auto report = [&](const char* what, const RunningApplication& application) {
        // Read at the moment of the signal, because the order matters to listeners: when 999001 is
        // reported as deactivated, the workspace must already name 999002 as the one in front.
        const std::optional<RunningApplication> front = workspace.frontmostApplication();
        reports.append(QStringLiteral("%1 %2, %3 in front")
                           .arg(QLatin1String(what))
                           .arg(application.pid)
                           .arg(front ? QString::number(front->pid) : QStringLiteral("nothing")));
    };
    QObject::connect(&workspace, &X11Workspace::applicationDeactivated,
                     [&](const RunningApplication& application) { report("deactivated", application); });
    QObject::connect(&workspace, &X11Workspace::applicationActivated,
                     [&](const RunningApplication& application) { report("activated", application); });
    desktop.writeRootWindows("_NET_ACTIVE_WINDOW", {XCB_WINDOW_NONE});
    desktop.roundTrip();
    // The right outcome is that nothing happens, so there is no condition to wait for. Letting
    // events settle gives a wrong report the time to show up.
    settleEvents();
    EXPECT_EQ(workspace.reportedFrontmostPid(), qint32(kFirstPid));
    const xcb_window_t next = GetParam().toAnotherApplication ? second : first;
    desktop.writeRootWindows("_NET_ACTIVE_WINDOW", {next});
    // Returning to the same application raises no signal, so the active window itself has to show
    // that the change was taken in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.activeWindow() == next; }, kDesktopWaitMs));
    // Any late or extra report has to arrive before the lists are compared, above all in the case
    // that expects none.
    desktop.roundTrip();
    settleEvents();

    EXPECT_EQ(reports, GetParam().reports);
}

// From 999001 to 999002 there is one deactivation and then one activation, both with 999002 in
// front. Back to 999001 the list stays empty, as if the moment without an active window had not
// happened.
INSTANTIATE_TEST_SUITE_P(Handovers, WorkspaceHandover,
                         testing::Values(FocusHandover{"ToAnotherApplication",
                                                       true,
                                                       {QStringLiteral("deactivated 999001, 999002 in front"),
                                                        QStringLiteral("activated 999002, 999002 in front")}},
                                         FocusHandover{"BackToTheSameApplication", false, {}}),
                         [](const testing::TestParamInfo<FocusHandover>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
