/*
 * Swaps a stored attachment address for a signed link when it names a backend storage object, and
 * otherwise hands the address back unchanged.
 */
#include "data/services/attachment_link_service.h"

#include "core/constants/durations.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/log_helper.h"
#include "data/services/supabase_service.h"

#include "platform/backend/backend_client.h"

#include <QPointer>

QCoro::Task<QUrl> AttachmentLinkService::fetchableAddress(QUrl stored) {
    QPointer<BackendClient> backend;
    try {
        backend = &SupabaseService::client();
    } catch (const GeneralException&) {
        // Without a client nothing can be signed, so this is a normal pass-through and is not
        // logged.
        co_return stored;
    }
    const std::optional<StorageObject> object = backend->storageObjectAt(stored);
    if (!object) {
        co_return stored;
    }
    const BackendResult<QUrl> link = co_await backend->createSignedUrl(
        object->bucket, object->path,
        std::chrono::duration_cast<std::chrono::seconds>(Durations::kAttachmentLinkLifetime));
    if (!link.isOk()) {
        // Unlike the pass-throughs above, a failed signing is logged.
        logWarning(QStringLiteral("AttachmentLinkService: No link to a stored attachment could be made: ") +
                   link.error().toString());
        co_return stored;
    }
    co_return link.value();
}
