#pragma once

#include "core/auth/auth_state_source.h"
#include "core/services/auth/app_auth_state.h"
#include "data/models/local/app_user.h"
#include "data/models/local/auth_result.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

/// The signed-in user and the operations that change it. Every operation runs on the UI thread and
/// catches its own failures. The redirect reads it as its AuthStateSource: `authStateChanged` is the
/// change notifier.
class AuthService : public AuthStateSource {
    Q_OBJECT

public:
    using AuthStateSource::AuthStateSource;

    /// Sets up the backend client and the event stream and announces the stored session's user, if any.
    /// Never throws.
    virtual QCoro::Task<> initialize() = 0;
    /// The current user; none while signed out.
    virtual const std::optional<AppUser>& currentUser() const = 0;
    /// Whether the backend client holds a session; false before initialize.
    virtual QCoro::Task<bool> isAuthenticated() = 0;
    /// Google sign-in in the browser; the result says how it ended. Never throws.
    virtual QCoro::Task<AuthResult> signInWithGoogle() = 0;
    /// Ends the session here and at the backend; here even when the backend cannot be reached.
    virtual QCoro::Task<> signOut() = 0;
    /// Deletes the account of the signed-in user through the backend. Never throws.
    virtual QCoro::Task<AuthResult> deleteAccount() = 0;
    /// Writes the profile to the user's metadata and the `profiles` table. Never throws.
    virtual QCoro::Task<AuthResult> updateProfile(QString bio, QString displayName,
                                                  std::optional<QString> photoUrl) = 0;
    /// Stops the event stream; no event is delivered afterwards.
    virtual void dispose() = 0;
    /// Why no sign-in can start (no backend is configured); empty when one can.
    virtual QString signInUnavailableReason() const { return {}; }

    bool isSignedIn() const override { return currentUser().has_value(); }
    QString currentUserId() const override { return currentUser() ? currentUser()->id : QString(); }

    using AuthStateListener = std::function<void(const AppAuthState&)>;
    /// Calls `listener` with every event raised from now on, until `context` is destroyed or
    /// removeAuthStateListener is called. Each event arrives after the operation that raised it has moved
    /// on, in the order raised; nothing raised before is replayed. Returns the listener's id.
    int authStateChanges(QObject* context, AuthStateListener listener);
    void removeAuthStateListener(int id);

protected:
    /// Hands `state` to the listeners present now, each through a queued call.
    void publishAuthState(const AppAuthState& state);

private:
    struct ListenerEntry {
        int id = 0;
        QPointer<QObject> context;
        AuthStateListener listener;
    };

    void deliver(int listenerId, const AppAuthState& state);

    QList<ListenerEntry> m_listeners;
    int m_nextListenerId = 1;
};
