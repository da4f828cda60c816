#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

/// `image` encoded as the bytes of a PNG file.
inline QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// `image` encoded as the bytes of a JPEG file of `quality`.
inline QByteArray encodeJpeg(const QImage& image, int quality = 85) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}
