#pragma once

#include "support/desktop_wait.h"
#include "support/settle_events.h"
#include "support/x11_typist.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <type_traits>

/// A widget as a failure message names it: its class and object name.
inline std::string describeWidget(const QWidget* widget) {
    if (widget == nullptr) {
        return "nothing";
    }
    return std::string(widget->metaObject()->className()) + " \"" + widget->objectName().toStdString() + "\"";
}

/// Notes, while it lives, which widgets the application hands the pointer's first press and first release
/// to, and whether each went to `target` or a widget inside it when it was delivered.
class ClickWatch : public QObject {
public:
    explicit ClickWatch(QWidget* target) : m_target(target) { qApp->installEventFilter(this); }
    ~ClickWatch() override { qApp->removeEventFilter(this); }

    QWidget* target() const { return m_target; }

    /// The presses the application's windows took from the X server, and the widget handed a double click
    /// in place of the first press, if one was: what a lost press is looked for in.
    int windowPresses = 0;
    std::string doubleClickedOn;
    bool pressed = false;
    bool released = false;
    bool pressReachedTarget = false;
    bool releaseReachedTarget = false;
    std::string pressedOn;
    std::string releasedOn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress && qobject_cast<QWindow*>(watched) != nullptr) {
            ++windowPresses;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (type == QEvent::MouseButtonDblClick && widget != nullptr && !pressed) {
            doubleClickedOn = describeWidget(widget);
        }
        if (widget == nullptr || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)) {
            return QObject::eventFilter(watched, event);
        }
        const bool onTarget = m_target && (widget == m_target || m_target->isAncestorOf(widget));
        if (type == QEvent::MouseButtonPress && !pressed) {
            pressed = true;
            pressReachedTarget = onTarget;
            pressedOn = describeWidget(widget);
        } else if (type == QEvent::MouseButtonRelease && pressed && !released) {
            released = true;
            releaseReachedTarget = onTarget;
            releasedOn = describeWidget(widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_target;
};

/// Notes, while it lives, the pointer's events as the application's windows take them from the X server:
/// how many presses and releases came, and where in its window the last move went.
class PointerEcho : public QObject {
public:
    PointerEcho() { qApp->installEventFilter(this); }
    ~PointerEcho() override { qApp->removeEventFilter(this); }

    int presses = 0;
    int releases = 0;
    QPoint lastMove{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window takes each event once; the widgets inside may each be handed it on the way up.
        if (qobject_cast<QWindow*>(watched) != nullptr) {
            switch (event->type()) {
                case QEvent::MouseMove:
                    lastMove = static_cast<QMouseEvent*>(event)->position().toPoint();
                    break;
                case QEvent::MouseButtonPress:
                    ++presses;
                    break;
                case QEvent::MouseButtonRelease:
                    ++releases;
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

/// Where a widget is as a click would find it: the widget, the point of its own to click, that point in
/// its window, and the widget's place there.
struct PointerTarget {
    QPointer<QWidget> widget;
    QPoint at;
    QPoint inWindow;
    QRect placeInWindow;

    bool operator==(const PointerTarget&) const = default;
};

/// Where to click a widget: at `at` in it, or in its middle for (-1, -1).
inline auto pointOf(QPoint at) {
    return [at](const QWidget& widget) { return at == QPoint(-1, -1) ? widget.rect().center() : at; };
}

/// The widget `find` answers with the point `where` gives for it, when it can take a click there: shown
/// in an exposed window, not disabled, and not covered there by another widget such as a sheet, a dialog
/// or a toast. Otherwise an empty target, with `why` saying what is missing.
template <typename Find, typename Where>
PointerTarget clickableTarget(Find& find, Where& where, std::string& why) {
    QWidget* widget = find();
    if (widget == nullptr) {
        why = "the widget is not there";
        return {};
    }
    const QPoint point = where(*widget);
    if (!widget->rect().contains(point)) {
        why = "the point to click is outside " + describeWidget(widget);
        return {};
    }
    QWidget* window = widget->window();
    if (!widget->isVisible() || window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        why = describeWidget(widget) + " is not shown";
        return {};
    }
    if (!widget->isEnabled()) {
        why = describeWidget(widget) + " is disabled";
        return {};
    }
    const QPoint inWindow = widget->mapTo(window, point);
    QWidget* top = window->childAt(inWindow);
    top = top ? top : window;
    if (top != widget && !widget->isAncestorOf(top)) {
        why = describeWidget(widget) + " is covered by " + describeWidget(top);
        return {};
    }
    return {widget, point, inWindow, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())};
}

/// Waits until the widget `find` answers can take a click where `where` says (see clickableTarget) and is
/// at rest: the same widget at the same place in its window over consecutive turns of the event loop, so a
/// layout still settling, a list drawing its rows anew or a sheet still sliding in is not clicked.
/// An empty target when that does not happen within kDesktopWaitMs, with `why` saying what was missing.
template <typename Find, typename Where>
PointerTarget waitForRestingTarget(Find& find, Where& where, std::string& why) {
    // A frame apart, so an animation between two looks shows.
    constexpr int kLookMs = 16;
    constexpr int kStillLooks = 3;
    const QDeadlineTimer deadline(kDesktopWaitMs);
    PointerTarget last;
    int still = 0;
    while (!deadline.hasExpired()) {
        settleEvents();
        const PointerTarget now = clickableTarget(find, where, why);
        still = now.widget && now == last ? still + 1 : 0;
        last = now;
        if (still + 1 >= kStillLooks) {
            return now;
        }
        QTest::qWait(kLookMs);
    }
    if (last.widget) {
        why = describeWidget(last.widget) + " never kept its place";
    }
    return {};
}

/// Moves the X server's pointer with `typist` onto the widget `find` answers, at the point of it that `where`
/// gives (a QPoint of the widget, its middle by default, or a function of the widget, for a list's row), as
/// a person's mouse would, once the widget is shown, uncovered and at rest there. The widget and the point
/// are looked up afresh on every look, as a list may draw its rows anew meanwhile. `target` is where the
/// pointer went; it stays empty when that cannot be done within kDesktopWaitMs (a failure says why).
template <typename Find, typename Where = QPoint>
requires std::invocable<Find&>
void movePointerOnto(Typist& typist, Find find, PointerTarget& target, Where at = QPoint(-1, -1)) {
    auto where = [&at] {
        if constexpr (std::is_convertible_v<Where, QPoint>) {
            return pointOf(at);
        } else {
            return at;
        }
    }();
    std::string why;
    target = {};
    const QDeadlineTimer deadline(kDesktopWaitMs);
    while (!target.widget && !deadline.hasExpired()) {
        target = waitForRestingTarget(find, where, why);
        ASSERT_NE(target.widget, nullptr) << why;
        QWidget* window = target.widget->window();
        typist.movePointer(static_cast<xcb_window_t>(window->winId()), target.inWindow.x(),
                           target.inWindow.y());
        // On a busy machine the press could otherwise reach the window before the pointer's move has.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return target.widget && target.widget->underMouse(); }, kDesktopWaitMs))
            << describeWidget(target.widget) << " never had the pointer";
        // What the pointer's arrival changed (a hover that moves things) is waited out again.
        settleEvents();
        if (clickableTarget(find, where, why) != target) {
            target = {};
        }
    }
    ASSERT_NE(target.widget, nullptr) << why;
}

/// What the application holds that can keep a press from its widgets, for a failure message.
inline std::string describeInputHolders() {
    return "popup: " + describeWidget(QApplication::activePopupWidget()) +
           ", modal: " + describeWidget(QApplication::activeModalWidget()) +
           ", mouse grabber: " + describeWidget(QWidget::mouseGrabber()) +
           ", focus window: " + (QGuiApplication::focusWindow() ? "ours" : "none");
}

/// Waits until the application has handed the left button's press to a widget, and fails when that was
/// not the one `watch` watches.
inline void waitForThePress(Typist& typist, const ClickWatch& watch) {
    // The X server has the button at once, the application only once it has read it.
    ASSERT_TRUE(QTest::qWaitFor([&watch] { return watch.pressed; }, kDesktopWaitMs))
        << describeWidget(watch.target()) << " never got the press; the application's windows took "
        << watch.windowPresses << " presses"
        << (watch.doubleClickedOn.empty() ? "" : " and handed " + watch.doubleClickedOn + " a double click")
        << "; " << describeInputHolders() << "; " << typist.describePointer();
    EXPECT_TRUE(watch.pressReachedTarget)
        << "the press meant for " << describeWidget(watch.target()) << " went to " << watch.pressedOn;
}

/// Waits until the application has handed the left button's release to a widget, and fails when that was
/// not the one `watch` watches, as when it was replaced while pressed.
inline void waitForTheRelease(const ClickWatch& watch) {
    ASSERT_TRUE(QTest::qWaitFor([&watch] { return watch.released; }, kDesktopWaitMs))
        << describeWidget(watch.target()) << " never got the release";
    EXPECT_TRUE(watch.releaseReachedTarget)
        << "the release meant for " << describeWidget(watch.target()) << " went to " << watch.releasedOn
        << " (was the widget replaced during the click?)";
    settleEvents();
}

/// Clicks the widget `find` answers at the point `where` gives, with the pointer moved there as
/// movePointerOnto does; fails when the press or the release reached another widget, or the widget was
/// replaced between them.
template <typename Find, typename Where = QPoint>
requires std::invocable<Find&>
void clickWithPointer(Typist& typist, Find find, Where at = QPoint(-1, -1)) {
    PointerTarget target;
    ASSERT_NO_FATAL_FAILURE(movePointerOnto(typist, std::move(find), target, std::move(at)));
    ClickWatch watch(target.widget);
    typist.leftButton(true);
    typist.leftButton(false);
    ASSERT_NO_FATAL_FAILURE(waitForThePress(typist, watch));
    ASSERT_NO_FATAL_FAILURE(waitForTheRelease(watch));
}

/// Clicks `widget` as clickWithPointer does.
inline void clickWithPointer(Typist& typist, QWidget* widget, QPoint at = QPoint(-1, -1)) {
    clickWithPointer(
        typist, [target = QPointer<QWidget>(widget)] { return target.data(); }, at);
}
