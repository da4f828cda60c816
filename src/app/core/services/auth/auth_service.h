#pragma once

#include "core/auth/auth_state_source.h"
#include "core/services/auth/app_auth_state.h"
#include "data/models/local/app_user.h"
#include "data/models/local/auth_result.h"

#include <QCoroTask>
#include <QString>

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

    bool isSignedIn() const override { return currentUser().has_value(); }
    QString currentUserId() const override { return currentUser() ? currentUser()->id : QString(); }

Q_SIGNALS:
    /// Each event reaches the listeners after the operation that raised it has moved on, in the order
    /// raised; nothing is replayed to a later listener.
    void authStateChanges(const AppAuthState& state);
};
