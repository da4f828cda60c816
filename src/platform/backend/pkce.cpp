/*
 * Makes a random proof-key verifier and derives from it the hash that stands for it in the OAuth
 * code exchange.
 */
#include "platform/backend/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace Pkce {

QString generateVerifier() {
    // 48 random bytes are 64 base64url characters, all of them in the unreserved set.
    std::array<quint32, 12> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)));
    // The byte array already holds its own copy, so wiping the words here loses nothing.
    words.fill(0);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString challengeOf(const QString& verifier) {
    // The digest's 32 bytes become 43 characters once the trailing "=" is left out.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace Pkce
