#include "data/services/inline_image_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

bool hasTransparentPixels(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return false;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 255) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<QString> InlineImageEncoder::encode(const QString& base64Data) {
    // The Base64 text is decoded in place, so a large picture is held once as text and once as bytes
    // only for the moment the text is converted.
    QByteArray bytes = QByteArray::fromBase64Encoding(
                           QStringView(base64Data).mid(base64Data.lastIndexOf(u',') + 1).toLatin1())
                           .decoded;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const QSize box(kLongSideLimit, kLongSideLimit);
    // Readers that can (JPEG's) decode straight to the smaller size, without the full picture in memory.
    if (size.isValid() && (size.width() > kLongSideLimit || size.height() > kLongSideLimit)) {
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    source.close();
    bytes.clear();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (image.width() > kLongSideLimit || image.height() > kLongSideLimit) {
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const bool png = hasTransparentPixels(image);
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, png ? "png" : "jpeg");
    if (!png) {
        writer.setQuality(kJpegQuality);
    }
    if (!writer.write(image)) {
        return std::nullopt;
    }
    return (png ? QStringLiteral("data:image/png;base64,") : QStringLiteral("data:image/jpeg;base64,")) +
           QString::fromLatin1(encoded.toBase64());
}
