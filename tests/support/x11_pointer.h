#pragma once

#include "support/settle_events.h"
#include "support/x11_typist.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

/// Notes whether the application has handled a mouse release while it lives.
class ReleaseWatch : public QObject {
public:
    ReleaseWatch() { qApp->installEventFilter(this); }
    ~ReleaseWatch() override { qApp->removeEventFilter(this); }

    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        seen = seen || event->type() == QEvent::MouseButtonRelease;
        return QObject::eventFilter(watched, event);
    }
};

/// Clicks the middle of the widget `find` answers with the X server's pointer, moved by `typist`, once
/// the widget keeps its place. The widget is looked up afresh each time, as a list may draw its rows anew
/// meanwhile.
template <typename Find>
void clickWithPointer(Typist& typist, Find find) {
    QPoint at;
    QPoint before(-1, -1);
    QPointer<QWidget> widget;
    for (int look = 0; look < 20 && at != before; ++look) {
        before = at;
        settleEvents();
        QTest::qWait(20);
        widget = find();
        ASSERT_NE(widget, nullptr);
        at = widget->mapTo(widget->window(), widget->rect().center());
    }
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    typist.movePointer(static_cast<xcb_window_t>(widget->window()->winId()), at.x(), at.y());
    // On a busy machine the press could otherwise reach the window before the pointer's move has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget && widget->underMouse(); }, 5000))
        << widget->objectName().toStdString();
    // The X server has the clicks at once, the application only once it has read them.
    ReleaseWatch release;
    typist.leftButton(true);
    typist.leftButton(false);
    ASSERT_TRUE(QTest::qWaitFor([&release] { return release.seen; }, 5000))
        << widget->objectName().toStdString() << " never got the release";
    settleEvents();
}
