/*
 * Runs applyTheme on theme, polish, reparenting and top-level resize events before QWidget handles
 * them, so overrides restyle the widget first.
 */
#include "shared/widgets/zuno_widget.h"

#include "start/theme/theme_scope.h"

#include <QEvent>

void ZunoWidget::applyTheme() {
    update();
}

bool ZunoWidget::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == ZunoThemeChangeEvent::type() || type == QEvent::Polish || type == QEvent::ParentChange ||
        (type == QEvent::Resize && isWindow())) {
        applyTheme();
    }
    return QWidget::event(event);
}
