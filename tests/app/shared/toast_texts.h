/*
 * Turns a host's toasts into plain strings, so that a test can compare kinds, texts and order at
 * once.
 */
#pragma once

#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>

/// The toasts `host` shows, as "<kind>: <text>".
inline QStringList toastTexts(const ToastHost& host) {
    // Deletes toasts already handed to deleteLater, which might otherwise still be listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList shown;
    for (const ZunoMessageToast* toast : host.toasts()) {
        // Each toast must contain a label named toastMessage, as the lookup is used unchecked.
        shown.append(toString(toast->options().type) + QStringLiteral(": ") +
                     toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text());
    }
    return shown;
}
