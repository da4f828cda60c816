/*
 * Attaches a theme to a widget tree and tells the tree when to lay itself out again. The scope is
 * a direct child object of its root, which is how find() discovers it while climbing the parents.
 * Both a new theme and a resize across a width step end in notifyTree(), but only setTheme() emits
 * themeChanged().
 */
#include "start/theme/theme_scope.h"

#include "start/theme/zuno_theme.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <array>

QEvent::Type ZunoThemeChangeEvent::type() {
    // Registered once and kept, because every call to registerEventType() hands out a new number.
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

ThemeScope::ThemeScope(QWidget* root) : ThemeScope(root, ZunoTheme::darkThemeData(root)) {}

ThemeScope::ThemeScope(QWidget* root, ZunoThemeData theme)
    : QObject(root), m_root(root), m_theme(std::move(theme)) {
    // Taken before the filter is installed, so the first resize is compared with a real class and
    // not with -1.
    m_widthClass = widthClass();
    root->installEventFilter(this);
    applyToRoot();
}

const ThemeScope* ThemeScope::find(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (const auto* scope = current->findChild<ThemeScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

const ZunoThemeData& ThemeScope::fallbackTheme() {
    static const ZunoThemeData theme = ZunoTheme::darkThemeData();
    return theme;
}

void ThemeScope::setTheme(ZunoThemeData theme) {
    if (theme == m_theme) {
        return;
    }
    m_theme = std::move(theme);
    // The new theme is stored and applied before anyone is told, so handlers that look it up
    // already read the new values.
    applyToRoot();
    notifyTree(m_root);
    Q_EMIT themeChanged();
}

void ThemeScope::notifyTree(QWidget* root) {
    // Guarded pointers, because a handler may delete widgets that are still waiting in the list.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget* child : root->findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) {
            ZunoThemeChangeEvent event;
            QCoreApplication::sendEvent(widget, &event);
        }
    }
}

bool ThemeScope::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_root && event->type() == QEvent::Resize) {
        const int current = widthClass();
        if (current != m_widthClass) {
            m_widthClass = current;
            notifyTree(m_root);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeScope::applyToRoot() {
    m_root->setPalette(ZunoTheme::palette(m_theme));
    m_root->setFont(m_theme.textTheme.bodyMedium.font(1.0));
    m_root->setAutoFillBackground(true);
}

int ThemeScope::widthClass() const {
    static constexpr std::array<int, 3> kWidths{600, 700, 840};
    const int width = m_root->window()->width();
    int index = 0;
    for (const int threshold : kWidths) {
        // Counts the thresholds reached, 0 to 3: 650 gives 1, 720 gives 2, 840 gives 3.
        index += width >= threshold ? 1 : 0;
    }
    return index;
}
