/*
 * Works out how each attachment can be shown by checking its stored fields and, for records with
 * local storage, whether the file is still on disk. Preparing one looks in a cache keyed by id
 * first, then validates, and turns to repair only when validation fails. Availability checks, the
 * choice of source and repair share one file test, so they agree on what counts as a local file.
 * The cache is the only state; the other operations work from the record they are given.
 */
#include "data/services/attachment_display_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <QFileInfo>

#include <exception>

namespace {

bool hasLocalStorage(const AttachmentModel& attachment) {
    return attachment.storageType == AttachmentStorageType::local ||
           attachment.storageType == AttachmentStorageType::both;
}

// A path counts only when the storage type includes local storage: a cloud record with a leftover
// path is treated as having no file. A directory at the path does not count either.
bool localFileExists(const AttachmentModel& attachment) {
    return hasLocalStorage(attachment) && !attachment.path.isEmpty() && QFileInfo(attachment.path).isFile();
}

// The record as the decision cache keeps it: the inline content, which no decision reads, left out so
// the cache does not hold whole files.
AttachmentModel withoutInlineContent(AttachmentModel attachment) {
    attachment.base64Data.reset();
    attachment.thumbnailData.reset();
    return attachment;
}

AttachmentModel markedUnavailable(AttachmentModel attachment) {
    attachment.isAvailable = false;
    return attachment;
}

void logDisplayFailure(const char* step, const AttachmentModel& attachment,
                       const std::exception_ptr& failure) {
    // The step is filled in before the id is appended, so a percent sign in an id or in the error
    // text is never taken for a placeholder.
    logError(QStringLiteral("AttachmentDisplayService: Error %1 attachment ").arg(QLatin1String(step)) +
             attachment.id + QStringLiteral(": ") + exceptionText(failure));
}

}  // namespace

QCoro::Task<AttachmentDisplayData> AttachmentDisplayService::prepareAttachmentForDisplay(
    AttachmentModel attachment) {
    const std::shared_ptr<QHash<QString, CachedDecision>> decisions = m_decisions;
    // Both sides of the comparison lack inline content, so a record that differs only in its
    // loaded bytes still hits the cache. A change in a compared field misses, and the new decision
    // replaces the old one under the same id.
    const AttachmentModel cacheKey = withoutInlineContent(attachment);
    const auto cached = decisions->constFind(attachment.id);
    if (cached != decisions->cend() && cached->attachment == cacheKey) {
        AttachmentDisplayData decision = cached->decision;
        // The cached copy was stored without inline content, so the caller's own bytes go back in;
        // without this a hit would return an attachment stripped of its data.
        decision.attachment.base64Data = attachment.base64Data;
        decision.attachment.thumbnailData = attachment.thumbnailData;
        co_return decision;
    }
    std::exception_ptr failure;
    try {
        std::optional<AttachmentDisplayData> decision;
        if (!attachment.isAvailable) {
            decision = AttachmentDisplayData::unavailable(attachment,
                                                          QStringLiteral("Attachment marked as unavailable"));
        } else if (co_await validateAttachmentAvailability(attachment)) {
            const std::optional<QString> source = getAttachmentDisplayUrl(attachment);
            decision = source ? AttachmentDisplayData::available(attachment, *source)
                              : AttachmentDisplayData::unavailable(
                                    attachment, QStringLiteral("No valid display source found"));
        } else {
            // Reached when the record claims to be available but validation found neither a usable
            // file nor a cloud URL, or failed. If repair finds no source either, the decision
            // carries the original attachment, not the repaired copy.
            const AttachmentModel repaired = co_await repairAttachment(attachment);
            const std::optional<QString> source = getAttachmentDisplayUrl(repaired);
            decision = repaired.isAvailable && source
                           ? AttachmentDisplayData::available(repaired, *source)
                           : AttachmentDisplayData::unavailable(
                                 attachment, QStringLiteral("Could not access attachment file"));
        }
        AttachmentDisplayData kept = *decision;
        kept.attachment = withoutInlineContent(kept.attachment);
        // Only finished decisions are stored. An exception skips this step, so the next call for
        // the same id tries again instead of repeating an old error.
        decisions->insert(attachment.id, CachedDecision{cacheKey, kept});
        co_return *decision;
    } catch (...) {
        failure = std::current_exception();
    }
    logDisplayFailure("preparing", attachment, failure);
    AttachmentDisplayData failed = AttachmentDisplayData::error(
        attachment, QStringLiteral("Failed to prepare attachment: ") + exceptionText(failure));
    co_return failed;
}

QCoro::Task<bool> AttachmentDisplayService::validateAttachmentAvailability(AttachmentModel attachment) const {
    try {
        if (localFileExists(attachment)) {
            co_return true;
        }
        // The stored flag matters only here: an existing local file passes even when the record is
        // marked unavailable, while a cloud URL is taken on the flag's word without contacting the
        // network.
        co_return attachment.hasCloudUrl() && attachment.isAvailable;
    } catch (...) {
        logDisplayFailure("validating", attachment, std::current_exception());
    }
    co_return false;
}

std::optional<QString> AttachmentDisplayService::getAttachmentDisplayUrl(
    const AttachmentModel& attachment) const {
    if (!attachment.isAvailable) {
        return std::nullopt;
    }
    // The file wins over the cloud URL when both exist. The result is then a plain path rather
    // than a URL, so callers must handle both forms.
    if (localFileExists(attachment)) {
        return attachment.path;
    }
    if (attachment.hasCloudUrl()) {
        return *attachment.cloudUrl;
    }
    return std::nullopt;
}

QCoro::Task<AttachmentModel> AttachmentDisplayService::repairAttachment(AttachmentModel attachment) const {
    try {
        const bool fileExists = localFileExists(attachment);
        const bool cloudPresent = attachment.hasCloudUrl();
        AttachmentModel repaired = attachment;
        // Example: a record stored as both, whose file was deleted but whose cloud URL remains,
        // becomes cloud and stays available. With neither source the storage type is left as it
        // was.
        if (fileExists && cloudPresent) {
            repaired.storageType = AttachmentStorageType::both;
        } else if (fileExists) {
            repaired.storageType = AttachmentStorageType::local;
        } else if (cloudPresent) {
            repaired.storageType = AttachmentStorageType::cloud;
        }
        // The old flag is overwritten, not combined, so a record once marked unavailable becomes
        // available again when a source is found.
        repaired.isAvailable = fileExists || cloudPresent;
        co_return repaired;
    } catch (...) {
        logDisplayFailure("repairing", attachment, std::current_exception());
    }
    co_return markedUnavailable(attachment);
}

QCoro::Task<QList<AttachmentModel>> AttachmentDisplayService::validateAndRepairAttachments(
    QList<AttachmentModel> attachments) const {
    QList<AttachmentModel> repaired;
    repaired.reserve(attachments.size());
    for (const AttachmentModel& attachment : attachments) {
        AttachmentModel one = co_await repairAttachment(attachment);
        repaired.append(std::move(one));
    }
    co_return repaired;
}

AttachmentDisplaySummary AttachmentDisplayService::getAttachmentDisplaySummary(
    const QList<AttachmentModel>& attachments) {
    AttachmentDisplaySummary summary;
    summary.totalCount = int(attachments.size());
    for (const AttachmentModel& attachment : attachments) {
        // An unavailable image adds to the count but does not set the image flag. Three
        // attachments, one of them an unavailable image and two available non-images, give a total
        // of 3, 1 unavailable and no available images.
        if (!attachment.isAvailable) {
            ++summary.unavailableCount;
        } else if (attachment.type == AttachmentType::image) {
            summary.hasAvailableImages = true;
        }
    }
    return summary;
}
