#pragma once

#include <QByteArray>

#include <optional>

class QImage;

/// Encodes pictures as PNG through libpng itself: Qt's image writer instantiates every picture plugin
/// it has before each write, which maps all of them and their libraries for a PNG that needs none.
class PngEncoder {
public:
    /// The PNG of `image` (8-bit RGB, or RGBA when it has an alpha channel); null when the image is null
    /// or libpng fails.
    static std::optional<QByteArray> encode(const QImage& image);
};
