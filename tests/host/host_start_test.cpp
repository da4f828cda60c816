#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/main_host_window.h"
#include "host/general/overlay_panel_window.h"
#include "host/general/permissions_service.h"

#include "engine/app_library_loader.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include "support/desktop_wait.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/x11_keysyms.h"
#include "support/x11_typist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Takes the App's root away while the event loop still runs, so the stop request its voice overlay
// sends on the way out gets its answer.
void closeTheApp(Engine& engine) {
    engine.view().setRootWidget(nullptr);
    settleEvents(10);
}

// The real start: the host's window on the X server, the real libApp loaded beside this program.
TEST(HostStart, LoadsTheAppIntoTheQuilloxWindow) {
    Engine engine;
    MainHostWindow window(engine.view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));

    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Quillox"));
    QWidget* root = engine.view().rootWidget();
    EXPECT_EQ(root->objectName(), QStringLiteral("zunoApp"));
    EXPECT_TRUE(engine.view().isVisible());
    // The view shows its new root on the next turn of the event loop; until then the window is blank.
    settleEvents();
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->geometry(), engine.view().rect()) << "the App fills the window";
    TestScreenshots::save(&window, QStringLiteral("host_main_window"));
    closeTheApp(engine);
}

// The App's desktop integration on a real X server, with no tray and no overlay panel on the host
// yet: it sizes the window, its global hot key switches the layout, and closing keeps it reachable.
TEST(HostStart, TheAppsHotKeysAndWindowWorkWithoutATray) {
    Engine engine;
    MainHostWindow window(engine.view());
    window.show();
    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.size() == QSize(800, 1000); }, kDesktopWaitMs))
        << window.width() << "x" << window.height();

    QWidget* root = engine.view().rootWidget();
    const auto sidePanelShown = [root] {
        const auto* panel = root->findChild<QWidget*>(QStringLiteral("overlaySidePanel"));
        return panel && panel->isVisible();
    };
    ASSERT_FALSE(sidePanelShown());
    Typist typist;
    // The host cannot show its panel yet, so the App shows its window in the side-panel layout.
    typist.typeSuperShift('b');
    ASSERT_TRUE(QTest::qWaitFor(sidePanelShown, kDesktopWaitMs));
    EXPECT_TRUE(window.isVisible());
    TestScreenshots::save(&window, QStringLiteral("host_side_panel_layout"));
    // Pressed again, it hides the view.
    typist.typeSuperShift('b');
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, kDesktopWaitMs));
    typist.typeSuperShift('b');
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, kDesktopWaitMs));

    // With no tray to come back from, the close button minimises the window instead of hiding it.
    window.close();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isMinimized(); }, kDesktopWaitMs));
    EXPECT_TRUE(window.isVisible());
    closeTheApp(engine);
}

// Records the keys that reach widgets of `window`.
class KeyWitness : public QObject {
public:
    explicit KeyWitness(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~KeyWitness() override { qApp->removeEventFilter(this); }
    QList<int> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress && widget && widget->window() == &m_window) {
            seen.append(static_cast<QKeyEvent*>(event)->key());
        }
        return false;
    }

private:
    QWidget& m_window;
};

// A bright window behind the panel, so its cut corners show against something other than black.
class Backdrop : public QWidget {
public:
    static inline const QColor colour{250, 200, 40};

    explicit Backdrop(QScreen* screen) {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colour);
        setPalette(colours);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(screen->availableGeometry());
    }
};

// The overlay pixels as the X server shows them, masked corners included.
QImage panelOnScreen(const QWidget& panel) {
    const QImage screen = panel.screen()->grabWindow(0).toImage();
    return screen.copy(panel.geometry());
}

QColor handlePixel(const QImage& panelImage) {
    return panelImage.pixelColor(panelImage.width() / 2, 10);
}

QColor belowHandlePixel(const QImage& panelImage) {
    return panelImage.pixelColor(panelImage.width() / 2, 20);
}

bool isGrey(const QColor& colour) {
    return std::abs(colour.red() - colour.blue()) < 24;
}

// Lets the X server catch up with the last move and paint of the panel: its upper left corner shows what
// is behind, and the handle, which the panel adds once it has slid in, shows as a grey pill.
void waitUntilDrawn(const QWidget& panel) {
    (void)QTest::qWaitFor(
        [&panel] {
            const QImage image = panelOnScreen(panel);
            return image.pixelColor(1, 1) != image.pixelColor(60, 60) &&
                   handlePixel(image) != belowHandlePixel(image) && isGrey(handlePixel(image));
        },
        kDesktopWaitMs);
}

// The panel is drawn as it should be: both left corners cut round (the desktop shows through), the
// handle a grey pill near the top centre, the App's content filling the rest.
void expectPanelDrawn(const QWidget& panel) {
    const QImage image = panelOnScreen(panel);
    ASSERT_EQ(image.size().width(), OverlayPanelWindow::panelWidth);
    const QColor inside = image.pixelColor(60, 60);
    EXPECT_NE(image.pixelColor(1, 1), inside) << "top-left corner not rounded";
    // A panel dragged down has its lower corner below the screen.
    if (panel.geometry().bottom() <= panel.screen()->geometry().bottom()) {
        EXPECT_NE(image.pixelColor(1, image.height() - 2), inside) << "bottom-left corner not rounded";
    }
    EXPECT_EQ(image.pixelColor(image.width() - 1, 1), image.pixelColor(image.width() - 1, 40))
        << "the right edge stays square";
    const QColor handle = handlePixel(image);
    EXPECT_NE(handle, belowHandlePixel(image)) << "no handle";
    EXPECT_TRUE(isGrey(handle)) << "the handle is not grey: " << handle.name().toStdString();
}

// The real start with the host's panel: the App's hot key shows it with the App's side-panel layout,
// CapsLock hides it, and the App's return to its window brings back the normal window.
TEST(HostStart, TheAppsHotKeyShowsThePanelAndCapsLockHidesIt) {
    Engine engine;
    PermissionsService permissions;
    CapsLockMonitor capsLock(Clock::system());
    AppDelegate delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(), capsLock,
                         permissions);
    MainHostWindow window(engine.view());
    window.setupOverlayChannel(engine.hostMessenger());
    delegate.registerMainHostWindow(window, engine.hostMessenger());
    window.show();
    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));
    delegate.startCapsLockMonitor();
    ASSERT_TRUE(capsLock.isStarted());

    Backdrop backdrop(QGuiApplication::primaryScreen());
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    Typist typist;
    typist.typeSuperShift('b');
    ASSERT_TRUE(QTest::qWaitFor(
        [&delegate] { return delegate.overlayPanel() && delegate.overlayPanel()->isVisible(); },
        kDesktopWaitMs));
    OverlayPanelWindow& panel = *delegate.overlayPanel();
    QWidget* root = engine.view().rootWidget();
    ASSERT_TRUE(QTest::qWaitFor(
        [root] {
            const auto* side = root->findChild<QWidget*>(QStringLiteral("overlaySidePanel"));
            return side && side->isVisible();
        },
        kDesktopWaitMs));
    EXPECT_EQ(engine.view().window(), &panel);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([&panel] { return !panel.isSliding() && panel.isActiveWindow(); }, kDesktopWaitMs));
    settleEvents(10);
    waitUntilDrawn(panel);
    TestScreenshots::saveImage(panel.screen()->grabWindow(0).toImage(), QStringLiteral("host_overlay_panel"));
    expectPanelDrawn(panel);

    // Keys typed now go to the App inside the panel.
    KeyWitness keys(panel);
    typist.typeLetter('q');
    EXPECT_TRUE(QTest::qWaitFor([&keys] { return keys.seen.contains(Qt::Key_Q); }, kDesktopWaitMs));

    // Dragged by its handle, the panel goes where the pointer takes it.
    DragHandleView* handle = panel.dragHandleView();
    ASSERT_NE(handle, nullptr);
    const QPoint before = panel.pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(20, 2));
    QTest::mouseMove(handle, QPoint(-180, 92));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-180, 92));
    ASSERT_TRUE(QTest::qWaitFor([&panel, before] { return panel.pos() == before + QPoint(-200, 90); },
                                kDesktopWaitMs))
        << panel.pos().x() << "," << panel.pos().y();
    waitUntilDrawn(panel);
    // Where the panel was, the window behind has to be drawn again.
    const QPoint uncovered = before + QPoint(OverlayPanelWindow::panelWidth - 20, 300);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return panel.screen()
                       ->grabWindow(0, uncovered.x(), uncovered.y(), 1, 1)
                       .toImage()
                       .pixelColor(0, 0) == Backdrop::colour;
        },
        kDesktopWaitMs))
        << "a stale copy of the panel stays where it was";
    TestScreenshots::saveImage(panel.screen()->grabWindow(0).toImage(),
                               QStringLiteral("host_overlay_panel_dragged"));
    expectPanelDrawn(panel);

    // A CapsLock tap hides it; the Lock state stays as it was.
    typist.key(Keysym::kCapsLock, true);
    typist.key(Keysym::kCapsLock, false);
    typist.sync();
    EXPECT_TRUE(QTest::qWaitFor([&panel] { return !panel.isVisible(); }, kDesktopWaitMs));

    // The App's "Show Window" asks the host for its normal window.
    MethodChannel app(QString::fromLatin1(MainHostWindow::overlayChannelName), engine.appMessenger());
    [](MethodChannel channel) -> QCoro::Task<> {
        try {
            co_await channel.invokeMethod(QStringLiteral("showNormalWindow"));
        } catch (...) {
        }
    }(app);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible() && window.size() == QSize(800, 1000); },
                                kDesktopWaitMs))
        << window.width() << "x" << window.height();
    EXPECT_EQ(engine.view().window(), &window);
    settleEvents(10);
    TestScreenshots::save(&window, QStringLiteral("host_main_window_after_overlay"));
    capsLock.stop();
    closeTheApp(engine);
}

}  // namespace
