/*
 * Loads two shared libraries from the program's own directory on demand and forwards calls to the
 * functions they export. The first request for a recorder or a player resolves both factories of
 * the multimedia library together; the first encoding resolves the AAC function separately.
 * Function-local statics hold the outcomes, so a load that failed is not tried again while the
 * process runs, and later calls get the same reason.
 */
#include "platform/multimedia/multimedia_module.h"

#include "platform/multimedia/multimedia_entry.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

/// The module's factories, resolved once; `failure` says why when they could not be.
struct Factories {
    CreateAudioCaptureFunction createAudioCapture = nullptr;
    CreateMediaPlaybackFunction createMediaPlayback = nullptr;
    QString failure;

    Factories() {
        // The name has no prefix or suffix: QLibrary tries the platform's own, such as
        // libquillox_multimedia.so on Linux.
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/quillox_multimedia"));
        // Qt Multimedia keeps threads and global objects that must outlive every use.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        // resolve() loads the library if it is not loaded yet, so the load hint has to be set
        // before this.
        createAudioCapture =
            reinterpret_cast<CreateAudioCaptureFunction>(library.resolve(kCreateAudioCaptureSymbol));
        createMediaPlayback =
            reinterpret_cast<CreateMediaPlaybackFunction>(library.resolve(kCreateMediaPlaybackSymbol));
        if (!createAudioCapture || !createMediaPlayback) {
            failure = QStringLiteral("The audio module cannot be loaded: ") + library.errorString();
        }
    }

    static const Factories& get() {
        // Initialised once even when threads race here; the others wait until the load has ended.
        static const Factories factories;
        return factories;
    }
};

}  // namespace

std::unique_ptr<AudioCapture> MultimediaModule::createAudioCapture(QString& failure) {
    const Factories& factories = Factories::get();
    failure = factories.failure;
    return factories.createAudioCapture ? std::unique_ptr<AudioCapture>(factories.createAudioCapture())
                                        : nullptr;
}

std::unique_ptr<MediaPlayback> MultimediaModule::createMediaPlayback(MediaPlayback::Events events,
                                                                     QString& failure) {
    const Factories& factories = Factories::get();
    failure = factories.failure;
    return factories.createMediaPlayback
               ? std::unique_ptr<MediaPlayback>(factories.createMediaPlayback(std::move(events)))
               : nullptr;
}

std::optional<QString> MultimediaModule::encodeAac(const QString& inputPath, const QString& outputPath,
                                                   const AacEncoding& encoding) {
    static const auto encode = [] {
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/quillox_aac"));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        auto function = reinterpret_cast<EncodeAacFunction>(library.resolve(kEncodeAacSymbol));
        // The text is composed after a good load too, and means something only when the function
        // pointer is null.
        return std::pair{function,
                         QStringLiteral("The AAC module cannot be loaded: ") + library.errorString()};
    }();
    if (!encode.first) {
        return encode.second;
    }
    return encode.first(inputPath, outputPath, encoding);
}
