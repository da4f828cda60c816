#pragma once

#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "support/settle_events.h"

#include <QString>
#include <QWidget>

#include <optional>

/// Catches the toasts of GlobalMessageService in a toast host over `root` while it lives.
class ToastWatch {
public:
    struct Shown {
        MessageType type;
        QString message;
    };

    ToastWatch(QWidget* root, Clock& clock) : m_host(new ToastHost(root, clock)) {
        GlobalMessageService::setNavigator(root);
    }
    ~ToastWatch() { GlobalMessageService::setNavigator(nullptr); }
    ToastWatch(const ToastWatch&) = delete;
    ToastWatch& operator=(const ToastWatch&) = delete;

    /// The toast on screen now; nothing when none shows.
    std::optional<Shown> current() const {
        settleEvents();
        const QList<ZunoMessageToast*> toasts = m_host->toasts();
        if (toasts.isEmpty()) {
            return std::nullopt;
        }
        const ZunoMessageToast::Options& options = toasts.back()->options();
        return Shown{options.type, options.message.value_or(QString())};
    }
    void dismiss() {
        m_host->dismissAll();
        settleEvents();
    }

private:
    ToastHost* m_host;
};
