#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

/// HS256 JSON web tokens under a secret drawn at random for each instance.
class Hs256Jwt {
public:
    Hs256Jwt();
    ~Hs256Jwt();
    Hs256Jwt(const Hs256Jwt&) = delete;
    Hs256Jwt& operator=(const Hs256Jwt&) = delete;

    /// header.payload.signature, base64url without padding.
    QByteArray sign(const QJsonObject& claims) const;
    /// The claims of a token this instance signed; none when the form or the signature is wrong.
    /// Expiry is the caller's check.
    std::optional<QJsonObject> verify(const QByteArray& token) const;

    /// `byteCount` bytes from the system's CSPRNG, base64url without padding.
    static QByteArray randomToken(int byteCount = 32);

private:
    QByteArray signature(const QByteArray& signingInput) const;

    QByteArray m_secret;
};
