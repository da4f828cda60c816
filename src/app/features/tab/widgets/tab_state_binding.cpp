/*
 * Keeps a widget rendering the states of the TabCubit above it. The search runs at construction
 * and again on each reparenting or show, and a newly found cubit is rendered at once.
 */
#include "features/tab/widgets/tab_state_binding.h"

#include "core/state/cubit_scope.h"

#include <QEvent>
#include <QWidget>

TabStateBinding::TabStateBinding(QWidget* widget, std::function<void(const TabState&)> render)
    : QObject(widget), m_widget(widget), m_render(std::move(render)) {
    widget->installEventFilter(this);
    bind();
}

bool TabStateBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        bind();
    }
    return QObject::eventFilter(watched, event);
}

void TabStateBinding::bind() {
    const std::shared_ptr<TabCubit> found = CubitScope::of<TabCubit>(m_widget);
    // The cubit already bound is left alone, so repeated shows neither connect twice nor render
    // again.
    if (!found || found == m_cubit.lock()) {
        return;
    }
    disconnect(m_connection);
    m_cubit = found;
    TabCubit* raw = found.get();
    m_connection = connect(raw, &CubitBase::stateChanged, this, [this, raw] { m_render(raw->state()); });
    m_render(raw->state());
}
