#pragma once

#include "shared/widgets/accessible_control.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMetaEnum>
#include <QSet>
#include <QStringList>
#include <QWidget>

// What a screen reader finds in the shown windows, read through the same accessibility interfaces Qt
// hands to the AT-SPI bus.

/// Roles a screen reader announces as something to press, toggle, choose or type into.
inline bool isControlRole(QAccessible::Role role) {
    static const QSet<QAccessible::Role> controls{
        QAccessible::Button,         QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::ComboBox,       QAccessible::PageTab,  QAccessible::MenuItem,
        QAccessible::EditableText,   QAccessible::Link,     QAccessible::ListItem,
        QAccessible::Slider,         QAccessible::SpinBox,  QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::Cell,     QAccessible::TreeItem};
    return controls.contains(role);
}

/// Roles of what takes the keyboard without being one control: a list, a scrolled area, a document.
inline bool isContainerRole(QAccessible::Role role) {
    static const QSet<QAccessible::Role> containers{
        QAccessible::List,   QAccessible::Tree,     QAccessible::Table,     QAccessible::PageTabList,
        QAccessible::Pane,   QAccessible::Document, QAccessible::ScrollBar, QAccessible::Dialog,
        QAccessible::Window, QAccessible::MenuBar,  QAccessible::PopupMenu, QAccessible::ToolBar};
    return containers.contains(role);
}

/// A widget a pointer presses: it shows the pointing hand itself and takes the pointer.
inline bool looksPressable(const QWidget* widget) {
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor &&
           !widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

inline QString describeAccessible(QAccessibleInterface* item) {
    const QObject* object = item->object();
    return QStringLiteral("%1 \"%2\" (%3, %4)")
        .arg(object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                               : QStringLiteral("item"),
             object != nullptr ? object->objectName() : QString(),
             QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(item->role())))
        .arg(item->text(QAccessible::Name).isEmpty()
                 ? QStringLiteral("no name")
                 : QStringLiteral("named \"%1\"").arg(item->text(QAccessible::Name)));
}

/// Why `item`, which takes the keyboard focus (or, when `pressable`, the pointer's press), would reach a
/// screen reader without a role that says what it is or as a control without a name; empty when it would not.
inline QString unannouncedFault(QAccessibleInterface* item, bool pressable) {
    const QAccessible::Role role = item->role();
    const bool named = !item->text(QAccessible::Name).trimmed().isEmpty();
    if (pressable && !isControlRole(role)) {
        return QStringLiteral("pressable without a control's role: ") + describeAccessible(item);
    }
    if (!isControlRole(role) && !isContainerRole(role)) {
        return QStringLiteral("focusable without a role: ") + describeAccessible(item);
    }
    if (isControlRole(role) && !named) {
        return QStringLiteral("control without a name: ") + describeAccessible(item);
    }
    if (role == QAccessible::Pane && !named) {
        // A scrolled area takes the focus to scroll by keys and is announced by its name; one that only
        // lays out its content stays off the Tab way.
        return QStringLiteral("focusable pane without a name: ") + describeAccessible(item);
    }
    return {};
}

/// Why the dialog `item` would be read by all the texts inside it rather than by its title; empty when it
/// would not.
inline QString dialogNameFault(QAccessibleInterface* item) {
    auto* widget = qobject_cast<QWidget*>(item->object());
    const QString name = item->text(QAccessible::Name).trimmed();
    if (widget == nullptr || name.isEmpty()) {
        return {};
    }
    int textsInName = 0;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        const QString text = label->text().trimmed();
        if (label->isVisibleTo(widget) && !text.isEmpty() && name.contains(text)) {
            ++textsInName;
        }
    }
    if (textsInName < 2 && name.size() <= 80) {
        return {};
    }
    return QStringLiteral("dialog named by the texts inside it: ") + describeAccessible(item);
}

/// Every shown object under `item` that takes the keyboard focus or the pointer's press but would reach
/// a screen reader without a role that says what it is, or as a control without a name, every dialog
/// without a name or named by all its texts rather than its title, and every control inside a box
/// that reaches AT-SPI as a window of its own (a border or a window below the top level), which a screen
/// reader takes for an inactive window, saying nothing when the focus comes to the control.
inline void collectUnannouncedControls(QAccessibleInterface* item, bool insidePressable, QStringList& faults,
                                       QAccessibleInterface* insideWindowBox = nullptr) {
    if (item == nullptr || !item->isValid() || item->state().invisible) {
        return;
    }
    auto* widget = qobject_cast<QWidget*>(item->object());
    if (widget != nullptr && !widget->isVisible()) {
        return;
    }
    const QAccessible::Role role = item->role();
    // Read-only texts take the focus to select by keys, and are read by their content.
    const bool focusable = item->state().focusable && widget != nullptr && widget->isEnabled() &&
                           role != QAccessible::StaticText;
    const bool pressable = widget != nullptr && !insidePressable && looksPressable(widget);
    if (pressable || focusable) {
        const QString fault = unannouncedFault(item, pressable);
        if (!fault.isEmpty()) {
            faults.append(fault);
        } else if (insideWindowBox != nullptr) {
            faults.append(QStringLiteral("inside %1, read as a window of its own: %2")
                              .arg(describeAccessible(insideWindowBox), describeAccessible(item)));
        }
    }
    if (role == QAccessible::Dialog) {
        const QString fault = item->text(QAccessible::Name).trimmed().isEmpty()
                                  ? QStringLiteral("dialog without a name: ") + describeAccessible(item)
                                  : dialogNameFault(item);
        if (!fault.isEmpty()) {
            faults.append(fault);
        }
    }
    const bool windowBox = role == QAccessible::Border ||
                           (role == QAccessible::Window && widget != nullptr && !widget->isWindow());
    const bool pressableHere =
        insidePressable || pressable ||
        (isControlRole(role) && role != QAccessible::Cell && role != QAccessible::ListItem);
    for (int index = 0; index < item->childCount(); ++index) {
        collectUnannouncedControls(item->child(index), pressableHere, faults,
                                   windowBox ? item : insideWindowBox);
    }
}

/// Every scroll area under `root`, shown or not, that is on the Tab way but would reach a screen reader
/// as no named pane (or other announced container): a screen built offscreen is checked without a walk.
inline QStringList unannouncedScrollAreas(const QWidget* root) {
    QStringList faults;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        const QString fault = unannouncedFault(QAccessible::queryAccessibleInterface(area), false);
        if (!fault.isEmpty()) {
            faults.append(fault);
        }
    }
    return faults;
}

/// The unannounced controls of every shown top-level window.
inline QStringList unannouncedControls() {
    QStringList faults;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            collectUnannouncedControls(QAccessible::queryAccessibleInterface(window), false, faults);
        }
    }
    faults.removeDuplicates();
    return faults;
}

/// Why a screen reader user would be lost with the keyboard's focus where it is now: on nothing, on a
/// hidden widget or one scrolled out of sight, or, when `byTab`, on a control that draws no ring the
/// keyboard's focus; empty when the focus is fine.
inline QString focusFault(bool byTab) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return QStringLiteral("nothing has the focus");
    }
    const QString what =
        QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(focused->metaObject()->className()), focused->objectName());
    if (!focused->isVisible()) {
        return QStringLiteral("the focus is on the hidden ") + what;
    }
    // Clipped by every ancestor: a control scrolled out of its area or moved off the window shows nothing.
    if (focused->visibleRegion().isEmpty()) {
        return QStringLiteral("the focus is on ") + what + QStringLiteral(", out of sight");
    }
    const AccessibleControl* control = AccessibleControl::of(focused);
    if (byTab && control != nullptr && control->ringsFocus() && !control->ringShown()) {
        return QStringLiteral("the focus is on ") + what + QStringLiteral(", which shows no focus ring");
    }
    return {};
}
