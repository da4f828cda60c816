#pragma once

#include "data/models/attachment_display_data.h"
#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// Decides how a stored attachment is shown: from the file on this device, from its cloud URL, or not
/// at all; repairs the storage facts of attachments that come back from the chat history; counts a
/// chat's attachments. A decision is kept per attachment id until the record it was made for changes
/// (its inline content aside, which no decision reads).
/// UI thread only.
class AttachmentDisplayService {
public:
    /// The decision for `attachment`. Never throws: a failure becomes an `error` decision.
    QCoro::Task<AttachmentDisplayData> prepareAttachmentForDisplay(AttachmentModel attachment);
    /// Whether the attachment can be shown now: its local file exists (local, both), else its stored
    /// availability when it has a cloud URL. Never throws.
    QCoro::Task<bool> validateAttachmentAvailability(AttachmentModel attachment) const;
    /// The local path while the file exists (local, both), else the cloud URL; nothing for an attachment
    /// marked unavailable or without either.
    std::optional<QString> getAttachmentDisplayUrl(const AttachmentModel& attachment) const;
    /// A copy whose storage type and availability follow what exists now: the local file (local, both)
    /// and the cloud URL. Never throws: a failure yields a copy marked unavailable.
    QCoro::Task<AttachmentModel> repairAttachment(AttachmentModel attachment) const;
    /// Every attachment repaired, in order. Never throws.
    QCoro::Task<QList<AttachmentModel>> validateAndRepairAttachments(
        QList<AttachmentModel> attachments) const;
    /// Counts over the stored fields only.
    static AttachmentDisplaySummary getAttachmentDisplaySummary(const QList<AttachmentModel>& attachments);

private:
    struct CachedDecision {
        AttachmentModel attachment;
        AttachmentDisplayData decision;
    };
    // Shared with running decisions, which may finish after the service is gone.
    std::shared_ptr<QHash<QString, CachedDecision>> m_decisions =
        std::make_shared<QHash<QString, CachedDecision>>();
};
