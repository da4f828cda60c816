#pragma once

#include <QByteArray>
#include <QImage>

namespace HeicDecoder {

/// The primary picture of the HEIC or HEIF file `bytes`, with its rotation, mirroring and crop applied,
/// as an RGBA image. Throws std::runtime_error with libheif's reason when the bytes cannot be decoded.
/// Safe to call on any thread.
QImage decode(const QByteArray& bytes);

}  // namespace HeicDecoder
