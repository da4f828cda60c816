#include "shared/widgets/focus_return.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Whether `widget` is shown in its window, or would be once the window shows. Unlike isVisible() it is
// false already while a hidden ancestor tells its children, this panel among them, that they hide.
bool shownInItsWindow(const QWidget* widget) {
    return widget->isVisibleTo(widget->window());
}

// Whether Tab stops at `candidate` inside `panel`.
bool isTabStopWithin(const QWidget* panel, const QWidget* candidate) {
    const bool takesTab = (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    return candidate != panel && panel->isAncestorOf(candidate) && takesTab &&
           candidate->focusProxy() == nullptr && candidate->isVisibleTo(panel) && candidate->isEnabled();
}

}  // namespace

FocusReturn::FocusReturn(QWidget* panel, std::function<void()> onEscape)
    : QObject(panel), m_panel(panel), m_onEscape(std::move(onEscape)) {
    m_panel->installEventFilter(this);
    if (m_panel->isVisible()) {
        takeFocus();
    }
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_panel) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Show:
            takeFocus();
            break;
        case QEvent::Hide:
            giveFocusBack();
            break;
        case QEvent::KeyPress:
            if (m_onEscape && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
                m_onEscape();
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

void FocusReturn::takeFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && (focused == m_panel || m_panel->isAncestorOf(focused))) {
        return;
    }
    // A panel that went under with the page below it and comes back with that page gives the focus back
    // to the widget it took it from the first time.
    if (m_previous == nullptr || !shownInItsWindow(m_previous)) {
        m_previous = focused;
    }
    m_panel->setFocus(Qt::OtherFocusReason);
}

void FocusReturn::giveFocusBack() {
    // The window's own focus: a dialog that the panel's action opened may be active now, and the focus
    // comes back from it to what the window held.
    QWidget* focused = m_panel->window()->focusWidget();
    const bool focusInside = focused == nullptr || focused == m_panel || m_panel->isAncestorOf(focused);
    if (m_previous && !shownInItsWindow(m_previous)) {
        // Hidden with the panel, under a page put above both: kept for when they come back.
        return;
    }
    QWidget* target = m_previous ? m_previous.data() : m_fallback.data();
    if (focusInside && target != nullptr && shownInItsWindow(target)) {
        target->setFocus(Qt::OtherFocusReason);
    } else if (focusInside) {
        // Nothing to go back to (the panel opened by a click while nothing had the focus): the keyboard
        // starts where Tab would, never on nothing.
        focusFirstWithin(m_panel->window());
    }
    m_previous = nullptr;
}

bool focusNextPrevWithin(QWidget* panel, bool next) {
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr || (start != panel && !panel->isAncestorOf(start))) {
        start = panel;
    }
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (isTabStopWithin(panel, candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return true;
}

void focusFirstWithin(QWidget* panel) {
    for (QWidget* candidate = panel->nextInFocusChain(); candidate != panel && panel->isAncestorOf(candidate);
         candidate = candidate->nextInFocusChain()) {
        if (isTabStopWithin(panel, candidate)) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
