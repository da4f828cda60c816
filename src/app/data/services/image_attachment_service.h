#pragma once

#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class Clock;

/// Makes the image attachments of a message fit for the chat history: each readable image is copied
/// into the app's own "chat_attachments" folder, gets small inline thumbnail bytes and, when small, its
/// content as base64; an image that cannot be read becomes an unavailable placeholder. Other attachments
/// pass untouched. The file work runs on a worker thread; keeps no state.
class ImageAttachmentService {
public:
    static constexpr char kAttachmentsFolderName[] = "chat_attachments";
    /// Thumbnail bytes are the whole file only up to this size.
    static constexpr qint64 kMaxHistoryThumbnailBytes = 102'400;
    /// Base64 data is added only up to this size.
    static constexpr qint64 kMaxHistoryBase64Bytes = 1'048'576;

    /// Keeps copies in `attachmentsFolder`, by default "chat_attachments" in the app's data folder.
    explicit ImageAttachmentService(QString attachmentsFolder = {}, Clock* clock = nullptr);

    /// The records in the same order: images prepared one after another, every other record as it
    /// came. An image whose handling fails comes back marked unavailable. Never throws.
    QCoro::Task<QList<AttachmentModel>> prepareImagesForHistory(QList<AttachmentModel> attachments) const;

    /// The record of an image that cannot be shown: the given facts, type image, unavailable, without
    /// thumbnail or base64 data.
    static AttachmentModel createEnhancedImagePlaceholder(const AttachmentModel& image);

    const QString& attachmentsFolder() const { return m_attachmentsFolder; }
    static QString defaultAttachmentsFolder();

private:
    QString m_attachmentsFolder;
    Clock* m_clock;
};
