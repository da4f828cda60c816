#pragma once

/// The platform's own Google account client. On this desktop the browser does the Google sign-in, so
/// the client never holds an account of its own.
class GoogleSignInClient {
public:
    bool isSignedIn() const { return false; }
    void signOut() {}
};
