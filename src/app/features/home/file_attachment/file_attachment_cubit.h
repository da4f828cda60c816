#pragma once

#include "core/state/cubit.h"
#include "data/services/attachment_duplicates.h"
#include "features/home/file_attachment/file_attachment_state.h"
#include "features/voice/voice_input_targets.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class FilePickerService;
class FileValidationService;
class PermissionService;
struct PickedFiles;
struct SkippedPickedFile;

/// The one holder of the attachments waiting for the next prompt, for the whole process: files come in
/// through the pickers, a paste, a drop and the voice overlay's screenshot, each after the per-file
/// checks. Several screens share it, so `close` leaves it working.
class FileAttachmentCubit : public Cubit<FileAttachmentState>, public SelectedFilesTarget {
    Q_OBJECT

public:
    FileAttachmentCubit(std::shared_ptr<FilePickerService> picker,
                        std::shared_ptr<FileValidationService> validation,
                        std::shared_ptr<PermissionService> permissions, const Clock* clock = nullptr,
                        QObject* parent = nullptr);
    ~FileAttachmentCubit() override;

    /// One file of any type through the file dialog.
    QCoro::Task<> pickFiles();
    /// Several images through the file dialog; HEIC pictures arrive as JPEG.
    QCoro::Task<> pickImages();
    /// The clipboard's files, else its image, else a screenshot saved in the last minute; true when one
    /// of them was taken.
    QCoro::Task<bool> pasteFiles();
    /// Dropped files and the voice overlay's screenshot.
    QCoro::Task<> processSelectedFiles(QList<QFileInfo> files) override;
    void removeAttachment(const QString& id);
    void clearAttachments();
    /// Only notes the call: the holder outlives every screen that uses it.
    void close() override;

private:
    enum class BusyFlag { none, files, images };

    bool isBusy() const;
    void publishStart(BusyFlag flag);
    void publishIdle(BusyFlag flag);
    void publishFailure(BusyFlag flag, const QString& message, FileAttachmentErrorType type,
                        std::optional<QVariantMap> details);
    /// Publishes `failurePrefix` and the failure's text, with the operation and the text as details.
    void publishOperationFailure(BusyFlag flag, const QString& operation, const QString& failurePrefix,
                                 FileAttachmentErrorType type, const std::exception& error);
    QCoro::Task<bool> checkAndRequestStoragePermission();
    QCoro::Task<bool> beginStorageOperation(BusyFlag flag, QString operation, QString failurePrefix);
    QCoro::Task<std::optional<PickedFiles>> pickThroughDialog(BusyFlag flag, QString operation,
                                                              QString failurePrefix,
                                                              std::function<QCoro::Task<PickedFiles>()> pick);
    QCoro::Task<> processAttachments(QList<AttachmentModel> candidates, QList<SkippedPickedFile> skipped,
                                     BusyFlag flag);
    AttachmentModel attachmentFromFile(const QString& path) const;
    std::optional<QString> recentScreenshotFile() const;
    const Clock& clock() const;

    std::shared_ptr<FilePickerService> m_picker;
    std::shared_ptr<FileValidationService> m_validation;
    std::shared_ptr<PermissionService> m_permissions;
    const Clock* m_clock = nullptr;
    /// Size and SHA-256 of each pending attachment, by id, for the duplicate check.
    QHash<QString, FileFingerprint> m_contentKeys;
};
