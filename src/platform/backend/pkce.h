#pragma once

#include <QString>

/// Proof keys for the OAuth code exchange (RFC 7636, method S256).
namespace Pkce {

/// A fresh code verifier: 64 characters of the unreserved set, from the system's secure random source.
QString generateVerifier();
/// The S256 challenge of `verifier`: SHA-256 of its ASCII bytes as unpadded base64url text.
QString challengeOf(const QString& verifier);

}  // namespace Pkce
