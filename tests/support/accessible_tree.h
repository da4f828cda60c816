#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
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

/// Every shown object under `item` that takes the keyboard focus or the pointer's press but would reach
/// a screen reader without a role that says what it is, or as a control without a name, or inside a box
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
