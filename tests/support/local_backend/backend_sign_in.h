#pragma once

#include "platform/backend/backend_client.h"
#include "platform/backend/pkce.h"
#include "support/await_task.h"
#include "support/local_backend/local_backend.h"

/// Signs `client` in as `userId` the way the app does, minus the browser: a fresh PKCE pair, the code
/// the sign-in page would hand back, the code exchange.
inline BackendResult<BackendSession> signInWithCode(LocalBackend& backend, BackendClient& client,
                                                    const QString& userId) {
    const QString verifier = Pkce::generateVerifier();
    const QString code = backend.makeAuthCode(userId, Pkce::challengeOf(verifier));
    return awaitTask(client.exchangeCodeForSession(code, verifier));
}
