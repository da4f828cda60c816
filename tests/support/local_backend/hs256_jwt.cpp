/*
 * Signs and verifies compact HS256 tokens with OpenSSL under a secret each instance draws for
 * itself, so a token from one instance fails in another. Signing encodes header and claims, then
 * appends an HMAC over that exact text. Verifying recomputes the HMAC over the received text and
 * parses JSON only after it matches.
 */
#include "support/local_backend/hs256_jwt.h"

#include <QJsonDocument>

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

constexpr auto kJwtBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}  // namespace

// The secret is the encoded text, not the raw bytes: 48 random bytes become 64 base64url
// characters, which serve as the HMAC key.
Hs256Jwt::Hs256Jwt() : m_secret(randomToken(48)) {}

Hs256Jwt::~Hs256Jwt() {
    OPENSSL_cleanse(m_secret.data(), static_cast<std::size_t>(m_secret.size()));
}

QByteArray Hs256Jwt::randomToken(int byteCount) {
    QByteArray bytes(byteCount, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), byteCount) != 1) {
        throw std::runtime_error("the system's random source failed");
    }
    return bytes.toBase64(kJwtBase64);
}

QByteArray Hs256Jwt::signature(const QByteArray& signingInput) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), m_secret.constData(), static_cast<int>(m_secret.size()),
         reinterpret_cast<const unsigned char*>(signingInput.constData()),
         static_cast<std::size_t>(signingInput.size()), digest, &length);
    // SHA-256 fills 32 bytes of the buffer, which encode to 43 characters without padding.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length))
        .toBase64(kJwtBase64);
}

QByteArray Hs256Jwt::sign(const QJsonObject& claims) const {
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QByteArray signingInput =
        QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(kJwtBase64) + '.' +
        QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kJwtBase64);
    return signingInput + '.' + signature(signingInput);
}

std::optional<QJsonObject> Hs256Jwt::verify(const QByteArray& token) const {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const QByteArray expected = signature(parts[0] + '.' + parts[1]);
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both buffers; a shorter third part would be read past its end.
    if (expected.size() != parts[2].size() || CRYPTO_memcmp(expected.constData(), parts[2].constData(),
                                                            static_cast<std::size_t>(expected.size())) != 0) {
        return std::nullopt;
    }
    const QJsonObject header = QJsonDocument::fromJson(QByteArray::fromBase64(parts[0], kJwtBase64)).object();
    if (header.value(QStringLiteral("alg")).toString() != u"HS256") {
        return std::nullopt;
    }
    const QJsonDocument payload = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], kJwtBase64));
    // An array or broken JSON yields none, so callers can read claims by key.
    if (!payload.isObject()) {
        return std::nullopt;
    }
    return payload.object();
}
