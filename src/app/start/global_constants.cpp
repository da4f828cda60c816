/*
 * Keeps one process-wide QPointer to the navigator widget, which reads null once that widget is
 * destroyed, and passes each new navigator on to GlobalMessageService.
 */
#include "start/global_constants.h"

#include "shared/services/global_message_service.h"

namespace {

QPointer<QWidget>& navigatorKey() {
    static QPointer<QWidget> navigator;
    return navigator;
}

}  // namespace

QWidget* GlobalConstants::navState() {
    return navigatorKey();
}

void GlobalConstants::setNavState(QWidget* navigator) {
    navigatorKey() = navigator;
    GlobalMessageService::setNavigator(navigator);
}
