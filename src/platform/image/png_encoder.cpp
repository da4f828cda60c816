/*
 * Converts the picture to 8-bit RGB or RGBA and collects libpng's output in a QByteArray owned by
 * encode. appendToBytes receives that output piece by piece and finds the array through the
 * pointer given to png_set_write_fn.
 */
#include "platform/image/png_encoder.h"

#include <QImage>

#include <png.h>

namespace {

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

}  // namespace

std::optional<QByteArray> PngEncoder::encode(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    const bool alpha = image.hasAlphaChannel();
    // Both formats keep their bytes in R, G, B(, A) order on every machine, as libpng expects, so
    // rows need no swapping.
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failed allocations, as png_destroy_write_struct accepts a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    QByteArray bytes;
    // libpng reports its failures by jumping back here; nothing between owns anything of its own.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &bytes, appendToBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < pixels.height(); ++row) {
        // QImage pads lines to 4 bytes: a 5-pixel RGB row has 15 bytes in a 16-byte line, so each
        // row's start is asked for.
        png_write_row(png, pixels.constScanLine(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
