#include "shared/widgets/accessible_control.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/utils/kit_texts.h"
#include "start/theme/zuno_context_extension.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

/// The role, name, state and press of a described control; everything else as for any widget.
class ControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ControlInterface(QWidget* widget, const AccessibleControl& control)
        : QAccessibleWidget(widget, control.role()), m_control(&control) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && m_control->hasValue()) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return m_control->value().current(); }
    void setCurrentValue(const QVariant& value) override { m_control->setValue(value.toDouble()); }
    QVariant maximumValue() const override { return m_control->value().maximum; }
    QVariant minimumValue() const override { return m_control->value().minimum; }
    QVariant minimumStepSize() const override { return m_control->value().step; }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty()) {
            return text;
        }
        if (!widget()->toolTip().isEmpty()) {
            return widget()->toolTip();
        }
        // A row whose caption is made of labels reads as them; a dialog, a sheet or a panel as its title, its
        // first text, while its other texts are read as its content.
        const bool titled = m_control->role() == QAccessible::Dialog ||
                            m_control->role() == QAccessible::Pane ||
                            m_control->role() == QAccessible::PopupMenu;
        QStringList captions;
        for (const QLabel* label : widget()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(widget()) && !label->text().isEmpty()) {
                captions.append(label->text());
                if (titled) {
                    break;
                }
            }
        }
        return captions.join(u' ');
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!m_control->isCheckable()) {
            return state;
        }
        const bool on = m_control->isChecked();
        if (m_control->role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = on;
        } else {
            state.checkable = true;
            state.checked = on;
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_control->canPress() && widget()->isEnabled()) {
            const bool toggles = m_control->isCheckable() && m_control->role() != QAccessible::PageTab;
            names.prepend(toggles ? toggleAction() : pressAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            m_control->press();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    const AccessibleControl* m_control;
};

QAccessibleInterface* controlInterfaces(const QString& className, QObject* object) {
    const AccessibleControl* control = AccessibleControl::of(object);
    if (control != nullptr) {
        return new ControlInterface(static_cast<QWidget*>(object), *control);
    }
    // A frame only draws a box around its children. Qt reads it as a border, which reaches AT-SPI as a
    // window of its own: a screen reader takes every control in a card as being in an inactive window and
    // says nothing when the focus comes to one. It is a group, which a screen reader passes over.
    // A stack of pages only lays them out, one at a time: Qt reads it as a layered pane, which a screen
    // reader says before every control the focus reaches in it, once per stack.
    if ((className == u"QFrame" || className == u"QStackedWidget") && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    return nullptr;
}

bool& lastInputWasKeyboard() {
    static bool keyboard = false;
    return keyboard;
}

/// Follows whether the user last pressed a key or a pointer button.
class InputWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            lastInputWasKeyboard() = true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            lastInputWasKeyboard() = false;
        }
        return false;
    }
};

// The room a focused widget keeps from the edge of the scroll area that scrolls it into sight.
constexpr int kFocusScrollMargin = 16;

bool hasNoModifier(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isPressKey(const QKeyEvent* key) {
    return hasNoModifier(key) &&
           (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

/// A ring drawn over the control, just inside its edge, that takes no pointer. It has two bands: the outer
/// one in the colour drawn on the theme's surface, which stands out from the background around the
/// control, the inner one in the surface's colour, which stands out from a control filled with the first
/// (the white model button in the dark theme).
class AccessibleControl::FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* control) : QWidget(control) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        drawBand(painter, kBandWidth / 2, colors.primary);
        drawBand(painter, kBandWidth * 1.5, colors.surface);
    }

private:
    static constexpr double kBandWidth = 2;

    /// A band of the ring whose middle lies `inset` inside the edge.
    void drawBand(QPainter& painter, double inset, const QColor& color) {
        painter.setPen(QPen(color, kBandWidth));
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double radius = std::min({box.height() / 2, box.width() / 2, 16.0});
        painter.drawRoundedRect(box, radius, radius);
    }
};

void AccessibleControl::install() {
    static const bool installed = [] {
        QAccessible::installFactory(controlInterfaces);
        qApp->installEventFilter(new InputWatch(qApp));
        // The keyboard's focus is always in sight: every scroll area around the focused widget scrolls
        // to it, also where a panel of ours, not the area, moved the focus there.
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
            for (QWidget* around = now; around != nullptr && !around->isWindow();) {
                around = around->parentWidget();
                if (auto* area = qobject_cast<QScrollArea*>(around)) {
                    area->ensureWidgetVisible(now, kFocusScrollMargin, kFocusScrollMargin);
                }
            }
        });
        return true;
    }();
    Q_UNUSED(installed);
}

AccessibleControl& AccessibleControl::describe(QWidget* widget, QAccessible::Role role,
                                               std::function<void()> press) {
    install();
    auto* control = new AccessibleControl(widget, role, std::move(press));
    // A name, description or tooltip set before made the widget's plain interface already, whether
    // assistive technologies listen or not (Qt makes it to tell them of the change, and keeps it): it is
    // dropped so the next question gets the control's, also for a screen reader that starts later.
    if (QAccessible::isActive() || !widget->accessibleName().isEmpty() ||
        !widget->accessibleDescription().isEmpty() || !widget->toolTip().isEmpty()) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made != nullptr && dynamic_cast<ControlInterface*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    return *control;
}

AccessibleControl& AccessibleControl::checkedBy(std::function<bool()> checked) {
    m_checked = std::move(checked);
    return *this;
}

AccessibleControl& AccessibleControl::showsOwnFocus() {
    m_showsOwnFocus = true;
    return *this;
}

bool AccessibleControl::ringsFocus() const {
    // A pane takes the focus to scroll by keys, so it shows where Tab left the focus as well.
    return (m_press || hasValue() || m_role == QAccessible::Pane) && !m_showsOwnFocus;
}

bool AccessibleControl::ringShown() const {
    return m_ring && m_ring->isVisible();
}

AccessibleControl& AccessibleControl::valuedBy(Value value) {
    m_value = std::move(value);
    if (m_widget->focusPolicy() == Qt::NoFocus) {
        m_widget->setFocusPolicy(Qt::TabFocus);
    }
    return *this;
}

void AccessibleControl::setValue(double value) const {
    if (!hasValue() || !m_widget->isEnabled()) {
        return;
    }
    const double steps = m_value.step > 0 ? std::round((value - m_value.minimum) / m_value.step) : 0;
    const double onAStep = m_value.step > 0 ? m_value.minimum + steps * m_value.step : value;
    const double clamped = std::clamp(onAStep, m_value.minimum, std::max(m_value.minimum, m_value.maximum));
    if (clamped != m_value.current()) {
        m_value.set(clamped);
    }
}

void AccessibleControl::valueChanged(QWidget* widget) {
    const AccessibleControl* control = of(widget);
    if (control == nullptr || !control->hasValue() || !QAccessible::isActive()) {
        return;
    }
    QAccessibleValueChangeEvent event(widget, control->value().current());
    QAccessible::updateAccessibility(&event);
}

bool AccessibleControl::stepsByKey(const QKeyEvent* key) const {
    if (!hasValue() || !hasNoModifier(key)) {
        return false;
    }
    const double current = m_value.current();
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            setValue(current - m_value.step);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Up:
            setValue(current + m_value.step);
            return true;
        case Qt::Key_PageDown:
            setValue(current - 10 * m_value.step);
            return true;
        case Qt::Key_PageUp:
            setValue(current + 10 * m_value.step);
            return true;
        case Qt::Key_Home:
            setValue(m_value.minimum);
            return true;
        case Qt::Key_End:
            setValue(m_value.maximum);
            return true;
        default:
            return false;
    }
}

void AccessibleControl::checkedChanged(QWidget* widget) {
    const AccessibleControl* control = of(widget);
    if (control == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    if (control->role() == QAccessible::PageTab) {
        changed.selected = true;
    } else {
        changed.checked = true;
    }
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleControl::announce(QWidget* context, const QString& text) {
    if (context == nullptr || text.trimmed().isEmpty()) {
        return;
    }
    QWidget* window = context->window();
    static const QString kName = QStringLiteral("screenReaderAnnouncement");
    auto* notice = window->findChild<QWidget*>(kName, Qt::FindDirectChildrenOnly);
    if (notice == nullptr) {
        // A point in the corner that draws nothing and takes no input: only its appearing is read.
        notice = new QWidget(window);
        notice->setObjectName(kName);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setFocusPolicy(Qt::NoFocus);
        notice->setGeometry(0, 0, 1, 1);
        describe(notice, QAccessible::Notification);
    }
    // A screen reader reads a notification as it appears: each text appears anew.
    notice->hide();
    notice->setAccessibleName(text);
    notice->lower();
    notice->show();
}

const AccessibleControl* AccessibleControl::of(const QObject* widget) {
    if (widget == nullptr || !widget->isWidgetType()) {
        return nullptr;
    }
    return widget->findChild<AccessibleControl*>(QString(), Qt::FindDirectChildrenOnly);
}

AccessibleControl::AccessibleControl(QWidget* widget, QAccessible::Role role, std::function<void()> press)
    : QObject(widget), m_widget(widget), m_role(role), m_press(std::move(press)) {
    if (m_press && m_widget->focusPolicy() == Qt::NoFocus) {
        m_widget->setFocusPolicy(Qt::TabFocus);
    }
    m_widget->installEventFilter(this);
}

AccessibleControl& AccessibleControl::describeNamed(QWidget* widget, QAccessible::Role role,
                                                    QString (AppLocalizations::*name)() const) {
    AccessibleControl& control = describe(widget, role);
    new LocalizationWatch(widget, [widget, name] { widget->setAccessibleName((kitTexts(widget).*name)()); });
    return control;
}

void AccessibleControl::press() const {
    if (m_press && m_widget->isEnabled()) {
        m_press();
    }
}

bool AccessibleControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_widget) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            if (const auto* key = static_cast<QKeyEvent*>(event); m_press && isPressKey(key)) {
                if (!key->isAutoRepeat()) {
                    press();
                }
                return true;
            }
            if (stepsByKey(static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Where the keyboard moved the focus, also by closing a panel that gives it back, it shows.
            const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                    (reason == Qt::OtherFocusReason && lastInputWasKeyboard());
            showRing(ringsFocus() && byKeyboard);
            break;
        }
        case QEvent::FocusOut:
            showRing(false);
            break;
        case QEvent::Resize:
            if (m_ring) {
                m_ring->setGeometry(m_widget->rect());
            }
            break;
        default:
            break;
    }
    return false;
}

void AccessibleControl::showRing(bool shown) {
    if (!shown) {
        if (m_ring) {
            m_ring->hide();
        }
        return;
    }
    if (!m_ring) {
        m_ring = new FocusRing(m_widget);
    }
    m_ring->setGeometry(m_widget->rect());
    m_ring->raise();
    m_ring->show();
}
