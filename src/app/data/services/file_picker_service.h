#pragma once

#include "data/models/attachment_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class Clock;
class QImage;

/// A picked file that did not become an attachment, with the reason as the user should read it.
struct SkippedPickedFile {
    QString name;
    QString path;
    QString message;
    bool operator==(const SkippedPickedFile&) const = default;
};

/// What a picker dialog produced: the attachments in the order chosen and the files that were skipped.
struct PickedFiles {
    QList<AttachmentModel> attachments;
    QList<SkippedPickedFile> skipped;
    bool isEmpty() const { return attachments.isEmpty() && skipped.isEmpty(); }
};

/// Where the service keeps its files and how large a converted picture may be; tests narrow both.
struct FilePickerServiceOptions {
    /// The app's cache folder when empty.
    QString cacheDirectory;
    qint64 maxConvertedHeicSize = 41'943'040;
    const Clock* clock = nullptr;
};

/// Turns what the user picks in the file dialog into local attachments: HEIC and HEIF pictures picked
/// as images become JPEG files in the cache folder, pictures carry a data URL and small ones their bytes.
class FilePickerService {
public:
    explicit FilePickerService(FilePickerServiceOptions options = {});

    /// One file of any type, unconverted. Throws FilePickerException "Failed to pick files: ..." when
    /// the dialog itself fails; a file that cannot be attached is listed as skipped.
    QCoro::Task<PickedFiles> pickFiles();
    /// Images, several when `allowMultiple`. Throws FilePickerException "Failed to pick images: ..."
    /// when the dialog itself fails; a file that cannot be attached is listed as skipped.
    QCoro::Task<PickedFiles> pickImages(bool allowMultiple = true);
    /// The file's own bytes when it has at most 102,400 of them; nothing otherwise or on any failure.
    QCoro::Task<std::optional<QByteArray>> generateThumbnail(const QString& path);
    /// "data:<mime>;base64,<bytes>" of the file. Throws FilePickerException when it cannot be read.
    QCoro::Task<QString> convertImageToBase64(const QString& path);

    /// Writes `image` as a PNG file into the private folder of pasted pictures and returns its path.
    /// Throws FilePickerException when the folder or the file cannot be written.
    QCoro::Task<QString> savePastedImage(const QImage& image);

    /// Deletes the converted pictures and the pasted pictures that earlier runs left in `cacheDirectory`
    /// (the app's cache folder when empty). Never fails.
    static QCoro::Task<> cleanupConvertedHeicFiles(QString cacheDirectory = {});
    /// Empties the in-memory conversion cache; nothing stores into it.
    static void clearHeicCache();

    static QString defaultCacheDirectory();
    /// The 0700 folder under `cacheDirectory` that holds pasted pictures.
    static QString pastedImagesDirectory(const QString& cacheDirectory);

private:
    AttachmentModel createAttachmentFromPlatformFile(const QString& path) const;
    QCoro::Task<AttachmentModel> createAttachmentFromHeicFile(QString path);
    QCoro::Task<QByteArray> convertHeicWithSizeOptimization(QByteArray bytes, QString name);
    QCoro::Task<AttachmentModel> generateThumbnailForImage(AttachmentModel attachment);
    const Clock& clock() const;

    FilePickerServiceOptions m_options;
};
