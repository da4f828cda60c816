#pragma once

#include "support/peer_app.h"

#include <QTest>
#include <QWidget>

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
