#pragma once

#include <QString>

#include <optional>

/// Makes a picture ready to travel inline in a gateway request: at most `kLongSideLimit` pixels on its
/// long side, turned as its orientation tag says, as JPEG of quality `kJpegQuality`, or as PNG when it has
/// transparent pixels.
class InlineImageEncoder {
public:
    static constexpr int kLongSideLimit = 2048;
    static constexpr int kJpegQuality = 90;

    /// The data URL ("data:<mime>;base64,…") of the re-encoded picture of `base64Data`, a bare Base64 text
    /// or a data URL; none when the text holds no picture that can be decoded.
    static std::optional<QString> encode(const QString& base64Data);
};
