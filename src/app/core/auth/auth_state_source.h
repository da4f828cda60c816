#pragma once

#include <QObject>
#include <QString>

/// What the route redirect reads of the sign-in state: whether a user is signed in, whether a sign-in,
/// sign-out, profile update or account deletion is under way, and a notification when either changes.
class AuthStateSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// True while a current user is present.
    virtual bool isSignedIn() const = 0;
    /// True while an authentication operation is under way.
    virtual bool isLoading() const = 0;
    /// The current user's id; empty when nobody is signed in.
    virtual QString currentUserId() const = 0;

Q_SIGNALS:
    /// The sign-in state changed; the router judges the current location again.
    void authStateChanged();
};
