#pragma once

#include "support/peer_app.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

/// Waits until the window manager has framed the shown `window` and Qt knows the frame: until then Qt
/// takes the window for its own frame, and whatever places the frame lands off by the decorations.
inline testing::AssertionResult waitForWindowFrame(QWidget& window) {
    X11Workspace& workspace = X11Workspace::shared();
    const auto id = static_cast<std::uint32_t>(window.winId());
    if (QTest::qWaitFor(
            [&] {
                return window.frameGeometry() != window.geometry() &&
                       workspace.windowFrame(id) == window.frameGeometry();
            },
            kDesktopWaitMs)) {
        return testing::AssertionSuccess();
    }
    const QRect frame = workspace.windowFrame(id).value_or(QRect());
    const QRect known = window.frameGeometry();
    const QRect client = window.geometry();
    return testing::AssertionFailure()
           << "the window manager's frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
           << frame.height() << ", Qt's " << known.x() << "," << known.y() << " " << known.width() << "x"
           << known.height() << ", the client area " << client.x() << "," << client.y() << " "
           << client.width() << "x" << client.height();
}

/// A window of this program on the test desktop, titled as the app; activating it puts us in front.
class OwnWindow : public QWidget {
public:
    OwnWindow() {
        setWindowTitle(QStringLiteral("Quillox"));
        setGeometry(900, 500, 300, 200);
    }

    /// Shows the window and waits until the X server shows it.
    bool showExposed() {
        show();
        return QTest::qWaitForWindowExposed(this);
    }
    /// Activates the window and waits until the workspace reports this program in front. The window
    /// manager activates each new window, so activating ours first makes a peer's activation a change.
    bool activate() { return ::activateWindow(static_cast<std::uint32_t>(winId())); }
};
