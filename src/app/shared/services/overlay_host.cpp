/*
 * Finds the widget that overlays cover. The walk goes on after a match, so a later one replaces it
 * and the outermost ancestor wins.
 */
#include "shared/services/overlay_host.h"

#include "l10n/localization_scope.h"

#include <QWidget>

QWidget* overlayHost(QWidget* context) {
    QWidget* host = nullptr;
    for (QWidget* current = context; current != nullptr; current = current->parentWidget()) {
        if (current->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
            host = current;
        }
    }
    if (host == nullptr && context != nullptr) {
        host = context->window();
    }
    return host;
}
