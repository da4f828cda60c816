/*
 * Shows toasts for callers that hold no widget: a process-wide navigator entry leads to the toast
 * host that displays them. setNavigator has to run before show, which otherwise logs an error and
 * drops the toast.
 */
#include "shared/services/global_message_service.h"

#include "core/helpers/log_helper.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"

#include <QPointer>
#include <QWidget>

namespace {

// The flag outlives the widget: a destroyed navigator leaves a null pointer, which show passes
// over silently, while an unset flag is logged as an error.
struct Navigator {
    bool set = false;
    QPointer<QWidget> widget;
};

Navigator& navigator() {
    static Navigator instance;
    return instance;
}

}  // namespace

void GlobalMessageService::setNavigator(QWidget* widget) {
    navigator().set = true;
    navigator().widget = widget;
}

void GlobalMessageService::show(MessageType type, const QString& text, std::chrono::milliseconds duration) {
    if (!navigator().set) {
        logError(QStringLiteral("a toast was asked for before the navigator was set"));
        return;
    }
    QWidget* context = navigator().widget;
    if (!context) {
        return;
    }
    ToastHost* host = ToastHost::find(context);
    if (!host) {
        return;
    }
    ZunoMessageToast::Options options;
    options.type = type;
    options.message = text;
    options.context = context;
    auto* toast = new ZunoMessageToast(options, [host] { host->dismissAll(); });
    host->show(toast, duration, ToastPlacement{Qt::AlignBottom | Qt::AlignHCenter, QPoint(0, kBottomOffset)},
               true);
}
