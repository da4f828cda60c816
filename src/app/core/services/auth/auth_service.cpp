/*
 * Passes authentication events to registered listeners through the event loop. publishAuthState
 * queues one call for each listener present at that moment, carrying its id and a copy of the
 * state, and deliver looks the id up again when the call runs, so a listener removed in between
 * gets nothing.
 */
#include "core/services/auth/auth_service.h"

#include <QMetaObject>

int AuthService::authStateChanges(QObject* context, AuthStateListener listener) {
    const int id = m_nextListenerId++;
    m_listeners.append({id, QPointer<QObject>(context), std::move(listener)});
    return id;
}

void AuthService::removeAuthStateListener(int id) {
    m_listeners.removeIf([id](const ListenerEntry& entry) { return entry.id == id; });
}

void AuthService::publishAuthState(const AppAuthState& state) {
    for (const ListenerEntry& entry : m_listeners) {
        const int id = entry.id;
        QMetaObject::invokeMethod(
            this, [this, id, state] { deliver(id, state); }, Qt::QueuedConnection);
    }
}

void AuthService::deliver(int listenerId, const AppAuthState& state) {
    for (const ListenerEntry& entry : m_listeners) {
        if (entry.id == listenerId) {
            // Null once the context object is destroyed; the event is then dropped.
            if (entry.context) {
                // A copy: the listener may remove itself or add others while it runs.
                const AuthStateListener listener = entry.listener;
                listener(state);
            }
            return;
        }
    }
}
