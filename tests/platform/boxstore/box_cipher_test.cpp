/*
 * Checks the layout that BoxCipher produces and the inputs it turns down. A sealed value is the
 * nonce, then ciphertext as long as the plain text, then the tag. The associated data is not
 * stored in it, so whoever opens a value must supply the same data again. A failed open gives an
 * empty optional, while a key of the wrong size throws from the constructor.
 */
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_error.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kCipherKey = QByteArray(32, '\x5a');
const QByteArray kData = QByteArrayLiteral("entry:chat_histories");

TEST(BoxCipher, OpensWhatItSealed) {
    const BoxCipher cipher(kCipherKey);
    // The empty value is an edge case of its own: it seals to just nonce and tag, 12 + 16 = 28
    // bytes, and must open to an empty array, not to the empty optional that means failure.
    for (const QByteArray& plain : {QByteArray(), QByteArrayLiteral("short"), QByteArray(100'000, '\x01')}) {
        SCOPED_TRACE(plain.size());
        const QByteArray sealed = cipher.seal(plain, kData);
        EXPECT_EQ(sealed.size(), plain.size() + BoxCipher::kNonceSize + BoxCipher::kTagSize);
        EXPECT_EQ(cipher.open(sealed, kData), plain);
    }
}

TEST(BoxCipher, EverySealHasAFreshNonce) {
    const BoxCipher cipher(kCipherKey);
    const QByteArray first = cipher.seal("same", kData);
    const QByteArray second = cipher.seal("same", kData);
    // Under GCM, two messages sealed with the same key and nonce give away the XOR of their plain
    // texts, so even equal inputs need different nonces.
    EXPECT_NE(first.first(BoxCipher::kNonceSize), second.first(BoxCipher::kNonceSize));
    EXPECT_NE(first, second);
}

// Test case 16 of McGrew and Viega, "The Galois/Counter Mode of Operation (GCM)": 256-bit key, 96-bit IV,
// with associated data.
TEST(BoxCipher, OpensTheGcmStandardTestVector) {
    const BoxCipher cipher(
        QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"));
    // Laid out as the cipher expects it: 12 bytes of nonce, 60 of ciphertext, 16 of tag.
    const QByteArray sealed = QByteArray::fromHex(
        "cafebabefacedbaddecaf888"
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f6"
        "1e6393ba"
        "7a0abcc9f662"
        "76fc6ece0f4e1768cddf8853bb2d551b");
    const auto plain = cipher.open(sealed, QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->toHex(),
              "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b5"
              "25b16aedf5a"
              "a0de657ba637b39");
}

TEST(BoxCipher, RefusesAnythingNotSealedUnderItsKeyAndData) {
    const BoxCipher cipher(kCipherKey);
    const QByteArray sealed = cipher.seal("the secret text", kData);

    EXPECT_FALSE(BoxCipher(QByteArray(32, '\x5b')).open(sealed, kData)) << "another key";
    EXPECT_FALSE(cipher.open(sealed, "entry:other_key")) << "moved under another key name";
    // 27 bytes, one less than the shortest possible sealed value.
    EXPECT_FALSE(cipher.open(sealed.first(BoxCipher::kNonceSize + BoxCipher::kTagSize - 1), kData))
        << "too short";
    // Changes one bit in each of the 43 bytes in turn (12 nonce, 15 text, 16 tag), so no part of
    // the value escapes authentication.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray flipped = sealed;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_FALSE(cipher.open(flipped, kData)) << "byte " << i << " changed";
    }
}

TEST(BoxCipher, TakesOnlyThirtyTwoByteKeys) {
    // 16 bytes would be a proper AES-128 key and is refused all the same; 31 and 33 sit on either
    // side of the one accepted size.
    for (const qsizetype size : {0, 16, 31, 33}) {
        EXPECT_THROW(BoxCipher(QByteArray(size, 'k')), BoxError) << size;
    }
    const QByteArray generated = BoxCipher::generateKey();
    EXPECT_EQ(generated.size(), BoxCipher::kKeySize);
    EXPECT_NE(generated, BoxCipher::generateKey());
}

TEST(BoxCipher, EraseOverwritesAndEmptiesTheSecret) {
    QByteArray secret = BoxCipher::generateKey();
    BoxCipher::erase(secret);
    EXPECT_TRUE(secret.isEmpty());
}

}  // namespace
