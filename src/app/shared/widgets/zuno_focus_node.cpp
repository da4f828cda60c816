/*
 * Follows one editor's keyboard focus through an event filter and re-emits its focus events as a
 * signal, so the editor needs no subclass.
 */
#include "shared/widgets/zuno_focus_node.h"

#include <QEvent>
#include <QWidget>

ZunoFocusNode::ZunoFocusNode(QObject* parent) : QObject(parent) {}

void ZunoFocusNode::attach(QWidget* editor) {
    if (m_editor == editor) {
        return;
    }
    // A destroyed editor has already cleared the QPointer, so only a living one is unhooked.
    if (m_editor) {
        m_editor->removeEventFilter(this);
    }
    m_editor = editor;
    if (m_editor) {
        m_editor->installEventFilter(this);
    }
}

bool ZunoFocusNode::hasFocus() const {
    return m_editor && m_editor->hasFocus();
}

void ZunoFocusNode::requestFocus() {
    if (m_editor) {
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

void ZunoFocusNode::unfocus() {
    if (m_editor) {
        m_editor->clearFocus();
    }
}

bool ZunoFocusNode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        Q_EMIT focusChanged(event->type() == QEvent::FocusIn);
    }
    // Passes the event on, so the editor still handles its own focus change.
    return QObject::eventFilter(watched, event);
}
