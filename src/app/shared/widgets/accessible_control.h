#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>

#include <functional>

class AppLocalizations;
class QKeyEvent;
class QWidget;

/// What a control the kit paints itself tells a screen reader, and the keyboard that goes with it.
/// `describe` gives `widget` its role, lets Space and Enter press it, offers the press (or toggle) to
/// assistive technologies and draws a focus ring while the keyboard has brought the focus to it (to a
/// pane as well). The name is the widget's accessible name, else its tooltip, so an icon-only control
/// reads as its tooltip, else the texts of the labels inside it.
/// A control that takes no focus yet is given Tab focus, so a click leaves the focus where it was.
/// A control with a value (`valuedBy`) offers it to assistive technologies and steps it by the arrow keys.
/// Call it in the widget's constructor.
class AccessibleControl : public QObject {
    Q_OBJECT

public:
    /// `press` runs on Space, Enter and a screen reader's press; none for what is only read (a tab list,
    /// a dialog, a notification, which is read out as it shows).
    static AccessibleControl& describe(QWidget* widget, QAccessible::Role role,
                                       std::function<void()> press = {});
    /// As `describe`, named by the text `name` gives in the current language (a scrolled area that takes
    /// the focus to scroll by keys, say, as a pane).
    static AccessibleControl& describeNamed(QWidget* widget, QAccessible::Role role,
                                            QString (AppLocalizations::*name)() const);
    /// Puts the kit's reading of widgets in place (`describe` does so too): described controls, and plain
    /// frames read as groups rather than as windows of their own. Call it before the first window shows.
    static void install();
    /// Tells assistive technologies that the described `widget` was switched on or off (or selected).
    static void checkedChanged(QWidget* widget);
    /// Has a screen reader say `text` without moving the focus (an answer that came, a failure), through a
    /// notification that appears in the window of `context`, which a screen reader reads out as it shows.
    static void announce(QWidget* context, const QString& text);
    /// The description given to `widget`, or null.
    static const AccessibleControl* of(const QObject* widget);

    /// Makes a toggle (a tab, for the tab role) of the control, on (or selected) while `checked` says so.
    AccessibleControl& checkedBy(std::function<bool()> checked);
    /// A value between `minimum` and `maximum` in steps of `step`: `current` reads it, `set` asks for
    /// another one (already clamped and on a step).
    struct Value {
        std::function<double()> current;
        std::function<void(double)> set;
        double minimum = 0;
        double maximum = 1;
        double step = 0.01;
    };

    /// Gives the control a value, stepped by Left/Right and Down/Up, ten steps at a time by Page Down/Up,
    /// to its ends by Home/End.
    AccessibleControl& valuedBy(Value value);
    /// Tells assistive technologies that the described `widget`'s value changed.
    static void valueChanged(QWidget* widget);
    /// The control shows its focus itself; no ring is drawn over it.
    AccessibleControl& showsOwnFocus();
    /// Whether a ring shows the control's focus when the keyboard brings it there, and whether it shows now.
    bool ringsFocus() const;
    bool ringShown() const;

    QAccessible::Role role() const { return m_role; }
    bool canPress() const { return bool(m_press); }
    /// Whether the control is a toggle (or a tab), and whether it is on.
    bool isCheckable() const { return bool(m_checked); }
    bool isChecked() const { return m_checked && m_checked(); }
    bool hasValue() const { return bool(m_value.current); }
    const Value& value() const { return m_value; }
    /// Asks for `value`, clamped to the ends and put on the nearest step.
    void setValue(double value) const;
    void press() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FocusRing;

    AccessibleControl(QWidget* widget, QAccessible::Role role, std::function<void()> press);
    void showRing(bool shown);
    bool stepsByKey(const QKeyEvent* key) const;

    QWidget* m_widget;
    QAccessible::Role m_role;
    std::function<void()> m_press;
    std::function<bool()> m_checked;
    Value m_value;
    bool m_showsOwnFocus = false;
    QPointer<QWidget> m_ring;
};
