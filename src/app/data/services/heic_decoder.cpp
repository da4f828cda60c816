#include "data/services/heic_decoder.h"

#include <libheif/heif.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

void throwOnHeifError(const heif_error& error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(error.message != nullptr ? error.message : "HEIF decoding failed");
    }
}

struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

}  // namespace

QImage HeicDecoder::decode(const QByteArray& bytes) {
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context) {
        throw std::runtime_error("HEIF decoder could not be created");
    }
    throwOnHeifError(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                static_cast<size_t>(bytes.size()), nullptr));
    heif_image_handle* rawHandle = nullptr;
    throwOnHeifError(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);

    // The default decoding options apply the stored transformations, so the picture comes out upright.
    heif_image* rawImage = nullptr;
    throwOnHeifError(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                       heif_chroma_interleaved_RGBA, nullptr));
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        throw std::runtime_error("HEIF picture has no pixels");
    }
    // The copy detaches the QImage from libheif's buffer, which goes with `image`.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}
