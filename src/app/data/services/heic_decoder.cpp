/*
 * Decodes HEIC and HEIF bytes into a QImage through libheif, which is opened at run time. The
 * first decode loads the library and looks up the functions it needs; the outcome, good or bad, is
 * kept for the rest of the process. Decoding then goes from context to primary image handle to
 * decoded image, each held by a smart pointer whose deleter calls back into the loaded library.
 * Failures surface as std::runtime_error.
 */
#include "data/services/heic_decoder.h"

#include <QLibrary>

#include <libheif/heif.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

/// libheif and its codecs, loaded on the first picture rather than with the app: most runs never
/// decode one, and the library maps several encoders and decoders with it.
struct Heif {
    // decltype takes the exact signatures from the libheif header without referring to the symbols
    // at link time. A new function needs a member here and a line in the resolve chain below.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemoryWithoutCopy = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) imageHandleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    // Empty when loading succeeded. The constructor records the reason instead of throwing, so
    // that get() can keep the failed state and report it each time.
    QString failure;

    Heif() {
        // The top byte of the version number is the major version: 0x01110000 >> 24 is 1. Asking
        // for that major version keeps the loaded library in line with the header's signatures.
        QLibrary library(QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24);
        // The QLibrary object ends with this constructor, while the function pointers are used
        // until the process exits, so the library must stay mapped.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            failure = library.errorString();
            return;
        }
        // The chain stops at the first missing function, so the error text read afterwards belongs
        // to that one.
        const bool resolved =
            resolve(library, "heif_context_alloc", contextAlloc) &&
            resolve(library, "heif_context_free", contextFree) &&
            resolve(library, "heif_context_read_from_memory_without_copy", readFromMemoryWithoutCopy) &&
            resolve(library, "heif_context_get_primary_image_handle", primaryImageHandle) &&
            resolve(library, "heif_image_handle_release", imageHandleRelease) &&
            resolve(library, "heif_decode_image", decodeImage) &&
            resolve(library, "heif_image_release", imageRelease) &&
            resolve(library, "heif_image_get_width", imageWidth) &&
            resolve(library, "heif_image_get_height", imageHeight) &&
            resolve(library, "heif_image_get_plane_readonly", planeReadonly);
        if (!resolved) {
            failure = library.errorString();
        }
    }

    template <typename Function>
    static bool resolve(QLibrary& library, const char* name, Function& function) {
        function = reinterpret_cast<Function>(library.resolve(name));
        return function != nullptr;
    }

    /// The loaded library; throws std::runtime_error when it cannot be loaded.
    static const Heif& get() {
        // Initialisation of a local static runs once even when several threads arrive together. A
        // failed load is remembered too: later calls throw the same reason without trying again.
        static const Heif heif;
        if (!heif.failure.isEmpty()) {
            throw std::runtime_error("HEIF decoding is not available: " + heif.failure.toStdString());
        }
        return heif;
    }
};

// libheif reports errors by value, so each call that returns one has to pass through here before
// its output is used.
void throwOnHeifError(const heif_error& error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(error.message != nullptr ? error.message : "HEIF decoding failed");
    }
}

// get() can throw, but a deleter only runs for an object that the loaded library created, and by
// then loading has succeeded.
struct HeifContextDeleter {
    void operator()(heif_context* context) const { Heif::get().contextFree(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { Heif::get().imageHandleRelease(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { Heif::get().imageRelease(image); }
};

}  // namespace

// The three owners are declared in the order context, handle, image and are therefore released in
// reverse, so nothing outlives the object it came from.
QImage HeicDecoder::decode(const QByteArray& bytes) {
    const Heif& heif = Heif::get();
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif.contextAlloc());
    if (!context) {
        throw std::runtime_error("HEIF decoder could not be created");
    }
    // The context reads straight from the caller's buffer, so `bytes` must stay unchanged until
    // the context is released at the end of this function.
    throwOnHeifError(heif.readFromMemoryWithoutCopy(context.get(), bytes.constData(),
                                                    static_cast<size_t>(bytes.size()), nullptr));
    // The raw pointer is wrapped only after the error check; when the call fails there is nothing
    // to release.
    heif_image_handle* rawHandle = nullptr;
    throwOnHeifError(heif.primaryImageHandle(context.get(), &rawHandle));
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);

    // The default decoding options apply the stored transformations, so the picture comes out upright.
    heif_image* rawImage = nullptr;
    // Interleaved RGBA puts four bytes per pixel into one plane, which is the layout of
    // Format_RGBA8888 used for the QImage below. Changing one requires changing the other.
    throwOnHeifError(heif.decodeImage(handle.get(), &rawImage, heif_colorspace_RGB,
                                      heif_chroma_interleaved_RGBA, nullptr));
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);

    const int width = heif.imageWidth(image.get(), heif_channel_interleaved);
    const int height = heif.imageHeight(image.get(), heif_channel_interleaved);
    // Rows may be padded, so the stride can exceed width * 4: a width of 1001 needs 4004 bytes,
    // but with rows aligned to 16 bytes each takes 4016. Assuming 4004 would skew the picture.
    int stride = 0;
    const uint8_t* pixels = heif.planeReadonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        throw std::runtime_error("HEIF picture has no pixels");
    }
    // The copy detaches the QImage from libheif's buffer, which goes with `image`.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}
