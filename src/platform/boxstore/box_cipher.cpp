/*
 * Seals and opens byte strings through OpenSSL's EVP interface, laid out as nonce, ciphertext and
 * tag. Both directions take the same path: init with key and nonce, feed the associated data, run
 * the body through in chunks, then deal with the tag. A failing library call throws, while a tag
 * that does not match is an ordinary result for which open() returns nothing.
 */
#include "platform/boxstore/box_cipher.h"

#include "platform/boxstore/box_error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The returned owner frees the context on every way out, including the throws in seal() and
// open().
CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw BoxError(BoxError::Kind::io, QStringLiteral("the cipher context cannot be made"));
    }
    return context;
}

[[noreturn]] void cryptoFailure(const char* step) {
    throw BoxError(BoxError::Kind::io, QStringLiteral("AES-256-GCM failed at %1").arg(QLatin1String(step)));
}

const unsigned char* bytesOf(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

// EVP takes int lengths: longer inputs go through in pieces.
constexpr qsizetype kChunk = INT_MAX / 2;

// GCM gives as many bytes as it takes, so input and output share one offset and any other count is
// a failure. An input of 2,500,000,000 bytes takes three calls; an empty one takes none and
// succeeds.
template <typename Update>
bool processInChunks(QByteArrayView input, unsigned char* output, Update update) {
    for (qsizetype offset = 0; offset < input.size(); offset += kChunk) {
        const int length = static_cast<int>(std::min(kChunk, input.size() - offset));
        int written = 0;
        if (update(output + offset, &written, bytesOf(input) + offset, length) != 1 || written != length) {
            return false;
        }
    }
    return true;
}

}  // namespace

BoxCipher::BoxCipher(QByteArrayView key) {
    // The copy below always reads 32 bytes, so the length must be checked first.
    if (key.size() != kKeySize) {
        throw BoxError(BoxError::Kind::invalidArgument,
                       QStringLiteral("a box key has %1 bytes, not %2").arg(kKeySize).arg(key.size()));
    }
    std::memcpy(m_key.data(), key.data(), m_key.size());
}

BoxCipher::~BoxCipher() {
    // Unlike a plain memset before destruction, this call is not optimized away. Each copy of a
    // cipher wipes its own key.
    OPENSSL_cleanse(m_key.data(), m_key.size());
}

QByteArray BoxCipher::generateKey() {
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
        throw BoxError(BoxError::Kind::io, QStringLiteral("the secure random generator gave no bytes"));
    }
    return key;
}

void BoxCipher::erase(QByteArray& secret) {
    // Calling data() on shared bytes would make a fresh copy and wipe that instead, so a shared
    // array is only let go.
    if (!secret.isDetached()) {
        secret.clear();
        return;
    }
    OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

QByteArray BoxCipher::seal(QByteArrayView plain, QByteArrayView associatedData) const {
    // Five plain bytes give 33: the nonce at 0 to 11, the ciphertext at 12 to 16 and the tag at 17
    // to 32.
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // GCM must not reuse a nonce under one key, so each call draws a new one, and equal values
    // seal to different bytes.
    if (RAND_bytes(nonce, kNonceSize) != 1) {
        cryptoFailure("nonce");
    }
    const CipherContext context = newContext();
    EVP_CIPHER_CTX* ctx = context.get();
    int length = 0;
    if (EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, m_key.data(), nonce) != 1) {
        cryptoFailure("init");
    }
    // A null output tells EVP that this is associated data, which has to go in before the body.
    if (!associatedData.isEmpty() && EVP_EncryptUpdate(ctx, nullptr, &length, bytesOf(associatedData),
                                                       static_cast<int>(associatedData.size())) != 1) {
        cryptoFailure("associated data");
    }
    unsigned char* body = nonce + kNonceSize;
    if (!processInChunks(plain, body,
                         [ctx](unsigned char* out, int* written, const unsigned char* in, int size) {
                             return EVP_EncryptUpdate(ctx, out, written, in, size);
                         })) {
        cryptoFailure("encrypt");
    }
    // GCM pads nothing, so this step writes no bytes, but the tag can be read only after it.
    if (EVP_EncryptFinal_ex(ctx, body + plain.size(), &length) != 1 || length != 0) {
        cryptoFailure("final");
    }
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1) {
        cryptoFailure("tag");
    }
    return sealed;
}

std::optional<QByteArray> BoxCipher::open(QByteArrayView sealed, QByteArrayView associatedData) const {
    // The shortest sealed value has 28 bytes and an empty body. Without this check the body length
    // below could be negative.
    if (sealed.size() < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    const QByteArrayView body = sealed.sliced(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    QByteArray tag = sealed.last(kTagSize).toByteArray();
    QByteArray plain(body.size(), Qt::Uninitialized);

    const CipherContext context = newContext();
    EVP_CIPHER_CTX* ctx = context.get();
    int length = 0;
    if (EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, m_key.data(), bytesOf(sealed)) != 1) {
        cryptoFailure("init");
    }
    if (!associatedData.isEmpty() && EVP_DecryptUpdate(ctx, nullptr, &length, bytesOf(associatedData),
                                                       static_cast<int>(associatedData.size())) != 1) {
        cryptoFailure("associated data");
    }
    if (!processInChunks(body, reinterpret_cast<unsigned char*>(plain.data()),
                         [ctx](unsigned char* out, int* written, const unsigned char* in, int size) {
                             return EVP_DecryptUpdate(ctx, out, written, in, size);
                         })) {
        cryptoFailure("decrypt");
    }
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) {
        cryptoFailure("tag");
    }
    // The tag is compared only here, so the decrypted bytes are unproven until this succeeds. On a
    // mismatch they are wiped and not returned.
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + plain.size(), &length) !=
        1) {
        erase(plain);
        return std::nullopt;
    }
    return plain;
}
