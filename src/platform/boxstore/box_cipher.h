#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

/// AES-256-GCM under one 32-byte key. Each sealed value is a fresh random 12-byte nonce, the ciphertext
/// and the 16-byte tag; the associated data is authenticated but not stored. The key is wiped when the
/// cipher goes.
class BoxCipher {
public:
    static constexpr qsizetype kKeySize = 32;
    static constexpr qsizetype kNonceSize = 12;
    static constexpr qsizetype kTagSize = 16;

    /// Throws BoxError (invalidArgument) unless `key` holds exactly 32 bytes.
    explicit BoxCipher(QByteArrayView key);
    BoxCipher(const BoxCipher& other) = default;
    BoxCipher& operator=(const BoxCipher& other) = default;
    ~BoxCipher();

    /// 32 bytes from the cryptographically secure generator; throws BoxError (io) when it has none to give.
    static QByteArray generateKey();
    /// Overwrites the bytes of `secret` (when no other copy shares them) and empties it.
    static void erase(QByteArray& secret);

    /// Throws BoxError (io) when the cryptographic library fails.
    QByteArray seal(QByteArrayView plain, QByteArrayView associatedData) const;
    /// The plain bytes; nothing when `sealed` was not sealed under this key with this associated data.
    std::optional<QByteArray> open(QByteArrayView sealed, QByteArrayView associatedData) const;

private:
    std::array<unsigned char, kKeySize> m_key{};
};
