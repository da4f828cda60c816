#pragma once

#include <QUrl>

#include <QCoroTask>

/// Turns the stored address of a chat attachment into one a picture loader can fetch. The backend's
/// storage serves chat attachments only with their owner's session, so an address of one of its objects
/// (the authenticated form, or the public form older messages hold) becomes a signed link that lasts
/// Durations::kAttachmentLinkLifetime, made when the picture is shown.
class AttachmentLinkService {
public:
    AttachmentLinkService() = delete;

    /// A signed link to the object `stored` names; `stored` itself when it names no object of the
    /// backend, or when no link could be signed (the load then fails as any unreachable picture does).
    static QCoro::Task<QUrl> fetchableAddress(QUrl stored);
};
