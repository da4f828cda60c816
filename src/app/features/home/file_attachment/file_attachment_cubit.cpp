/*
 * Gathers files from picker dialogs, the clipboard and lists handed in by the caller into one
 * published attachment list. Pickers and pasting first raise a busy flag and pass the storage
 * step; candidates from all routes then go to processAttachments, which hashes them on a worker
 * thread, validates them, turns duplicates away and publishes the outcome in a single emit.
 * m_contentKeys holds the fingerprints of attached files by attachment id, so the same content is
 * recognised under another name.
 */
#include "features/home/file_attachment/file_attachment_cubit.h"

#include "core/constants/file_constraints.h"
#include "core/constants/mime_types.h"
#include "core/helpers/log_helper.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/services/attachment_duplicates.h"
#include "data/services/file_picker_service.h"
#include "platform/time/clock.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

#include <cstdlib>
#include <exception>

namespace {

constexpr qint64 kFreshScreenshotSeconds = 60;
constexpr int kScreenshotCandidates = 10;

QString failureText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The kind of a rejected file, from the words of its message; the first match wins.
FileAttachmentErrorType rejectionKind(const QString& message) {
    // The search is case-sensitive and the order decides: "file size too large for this type"
    // holds both words and counts as validation, because "size" is tested first.
    if (message.contains(QStringLiteral("size"))) {
        return FileAttachmentErrorType::validation;
    }
    if (message.contains(QStringLiteral("type")) || message.contains(QStringLiteral("format"))) {
        return FileAttachmentErrorType::format;
    }
    if (message.contains(QStringLiteral("corrupt"))) {
        return FileAttachmentErrorType::fileAccess;
    }
    return FileAttachmentErrorType::validation;
}

// Size and SHA-256 of a file that may join the list; nothing for one that cannot be read or that the
// size check turns away anyway.
std::optional<FileFingerprint> pendingCandidateFingerprint(const QString& path) {
    // The comparison is strict, so a file of exactly the limit is still hashed. Turning larger
    // files away here saves reading them in full.
    if (QFileInfo(path).size() > FileConstraints::kMaxFileSize) {
        return std::nullopt;
    }
    return AttachmentDuplicates::fingerprintOf(path);
}

}  // namespace

FileAttachmentCubit::FileAttachmentCubit(std::shared_ptr<FilePickerService> picker,
                                         std::shared_ptr<FileValidationService> validation,
                                         std::shared_ptr<PermissionService> permissions, const Clock* clock,
                                         QObject* parent)
    : Cubit<FileAttachmentState>(FileAttachmentState{}, parent),
      m_picker(std::move(picker)),
      m_validation(std::move(validation)),
      m_permissions(std::move(permissions)),
      m_clock(clock) {}

FileAttachmentCubit::~FileAttachmentCubit() = default;

// A null m_clock stands for the system clock. A clock passed to the constructor is held by pointer
// and must outlive this object.
const Clock& FileAttachmentCubit::clock() const {
    return m_clock != nullptr ? *m_clock : Clock::system();
}

// Either flag blocks both kinds of work: while the image dialog is open, pickFiles, pasteFiles and
// processSelectedFiles return at once too.
bool FileAttachmentCubit::isBusy() const {
    return state().isPickingFiles || state().isPickingImages;
}

// Takes the previous operation's messages off the screen. errorType and errorDetails keep their
// values until a later step replaces them, so errorMessage is what tells whether there is an error
// to show.
void FileAttachmentCubit::publishStart(BusyFlag flag) {
    FileAttachmentState next = state();
    next.errorMessage.reset();
    next.successMessage.reset();
    if (flag == BusyFlag::files) {
        next.isPickingFiles = true;
    } else if (flag == BusyFlag::images) {
        next.isPickingImages = true;
    }
    emit(std::move(next));
}

// Ends an operation that has nothing to report, such as a picker closed without a choice; messages
// and attachments stay as they are.
void FileAttachmentCubit::publishIdle(BusyFlag flag) {
    FileAttachmentState next = state();
    if (flag == BusyFlag::files) {
        next.isPickingFiles = false;
    } else if (flag == BusyFlag::images) {
        next.isPickingImages = false;
    }
    emit(std::move(next));
}

// The lowered flag and the error go out in one emit, so listeners never see the operation finished
// without its message. BusyFlag::none leaves both flags alone.
void FileAttachmentCubit::publishFailure(BusyFlag flag, const QString& message, FileAttachmentErrorType type,
                                         std::optional<QVariantMap> details) {
    FileAttachmentState next = state();
    if (flag == BusyFlag::files) {
        next.isPickingFiles = false;
    } else if (flag == BusyFlag::images) {
        next.isPickingImages = false;
    }
    next.errorMessage = message;
    next.errorType = type;
    if (details) {
        next.errorDetails = std::move(details);
    }
    emit(std::move(next));
}

// The exception's text is used twice. For "pick files" failing with "denied", the message reads
// "Failed to pick files: denied", while the details hold operation "pick files" and error
// "denied".
void FileAttachmentCubit::publishOperationFailure(BusyFlag flag, const QString& operation,
                                                  const QString& failurePrefix, FileAttachmentErrorType type,
                                                  const std::exception& error) {
    const QString text = failureText(error);
    publishFailure(flag, failurePrefix + text, type,
                   QVariantMap{{QStringLiteral("operation"), operation}, {QStringLiteral("error"), text}});
}

// The desktop's permission service grants file access at once, so there is no refusal to report.
QCoro::Task<bool> FileAttachmentCubit::checkAndRequestStoragePermission() {
    const bool granted = co_await m_permissions->hasStoragePermission();
    co_return granted;
}

// Marks `flag` busy and runs the storage-permission step; false when the operation ends here, because
// the step failed (published) or the holder closed meanwhile. The desktop grants storage access, so a
// refusal only ends the operation quietly.
QCoro::Task<bool> FileAttachmentCubit::beginStorageOperation(BusyFlag flag, QString operation,
                                                             QString failurePrefix) {
    // The object may be destroyed during the wait below. `self` turns null then, and publishing
    // through members would touch freed memory.
    QPointer self(this);
    // The flag must go up before the first wait. A QCoro task runs at once up to its first
    // suspension, so no other operation can slip in between the caller's isBusy() check and this
    // line.
    publishStart(flag);
    bool granted = false;
    try {
        granted = co_await checkAndRequestStoragePermission();
    } catch (const std::exception& error) {
        if (self) {
            publishOperationFailure(flag, operation, failurePrefix, FileAttachmentErrorType::unknown, error);
        }
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    if (!granted) {
        publishIdle(flag);
        co_return false;
    }
    co_return true;
}

// Runs one picker dialog as `operation`, after the storage step; nothing when the operation ended on
// the way, because a step failed (published) or the holder closed meanwhile.
QCoro::Task<std::optional<PickedFiles>> FileAttachmentCubit::pickThroughDialog(
    BusyFlag flag, QString operation, QString failurePrefix, std::function<QCoro::Task<PickedFiles>()> pick) {
    QPointer self(this);
    const bool started = co_await beginStorageOperation(flag, operation, failurePrefix);
    if (!self || !started) {
        co_return std::nullopt;
    }
    PickedFiles picked;
    try {
        // `pick` captures the cubit, so it may be called only after the check of `self` above.
        QCoro::Task<PickedFiles> picking = pick();
        picked = co_await std::move(picking);
    } catch (const std::exception& error) {
        if (self) {
            publishOperationFailure(flag, operation, failurePrefix, FileAttachmentErrorType::fileAccess,
                                    error);
        }
        co_return std::nullopt;
    }
    if (!self) {
        co_return std::nullopt;
    }
    // On success the busy flag is still up; the caller must lower it through publishIdle or
    // processAttachments.
    co_return picked;
}

QCoro::Task<> FileAttachmentCubit::pickFiles() {
    if (isBusy()) {
        co_return;
    }
    QPointer self(this);
    QCoro::Task<std::optional<PickedFiles>> picking =
        pickThroughDialog(BusyFlag::files, QStringLiteral("pick files"),
                          QStringLiteral("Failed to pick files: "), [this] { return m_picker->pickFiles(); });
    std::optional<PickedFiles> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    // pickThroughDialog leaves the flag raised, so an empty pick has to lower it here or every
    // later operation would be refused as busy.
    if (picked->isEmpty()) {
        publishIdle(BusyFlag::files);
        co_return;
    }
    co_await processAttachments(picked->attachments, picked->skipped, BusyFlag::files);
}

QCoro::Task<> FileAttachmentCubit::pickImages() {
    if (isBusy()) {
        co_return;
    }
    QPointer self(this);
    QCoro::Task<std::optional<PickedFiles>> picking = pickThroughDialog(
        BusyFlag::images, QStringLiteral("pick images"), QStringLiteral("Failed to pick images: "),
        [this] { return m_picker->pickImages(); });
    std::optional<PickedFiles> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    if (picked->isEmpty()) {
        // Unlike pickFiles, an empty pick is reported to the user here, so the flag and the
        // message are set in one state instead of going through publishIdle.
        FileAttachmentState next = state();
        next.isPickingImages = false;
        next.errorMessage = QStringLiteral("No images selected");
        emit(std::move(next));
        co_return;
    }
    co_await processAttachments(picked->attachments, picked->skipped, BusyFlag::images);
}

// Tries three sources in order and stops at the first that yields something: local files on the
// clipboard, an image on the clipboard, then a recent screenshot. True means that candidates were
// handed to processAttachments, even if it rejected them all; false means busy, nothing found or a
// failure.
QCoro::Task<bool> FileAttachmentCubit::pasteFiles() {
    if (isBusy()) {
        co_return false;
    }
    QPointer self(this);
    const bool started = co_await beginStorageOperation(BusyFlag::files, QStringLiteral("paste files"),
                                                        QStringLiteral("Failed to paste files: "));
    if (!self || !started) {
        co_return false;
    }
    try {
        // What the clipboard holds is copied out first: it may change while the steps below wait.
        QList<AttachmentModel> fromPaths;
        QImage image;
        if (const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData()) {
            for (const QUrl& url : clipboard->urls()) {
                // Web addresses become an empty path and are skipped, as are files that no longer
                // exist. A clipboard holding only a copied link therefore falls through to the
                // image and screenshot steps.
                const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    fromPaths.append(attachmentFromFile(path));
                }
            }
            // Pixels are used only when no path was usable, so a picture copied as a file is
            // attached as that file and not as a newly saved image.
            if (fromPaths.isEmpty() && clipboard->hasImage()) {
                image = qvariant_cast<QImage>(clipboard->imageData());
            }
        }
        if (!fromPaths.isEmpty()) {
            const QList<SkippedPickedFile> none;
            co_await processAttachments(fromPaths, none, BusyFlag::files);
            co_return true;
        }
        if (!image.isNull()) {
            std::optional<AttachmentModel> pasted;
            try {
                const QString path = co_await m_picker->savePastedImage(image);
                pasted = AttachmentModel::fromFile(QFileInfo(path).fileName(), path, QFileInfo(path).size(),
                                                   QStringLiteral("image/png"), {}, clock());
            } catch (const std::exception& error) {
                // A failed save does not end the paste: `pasted` stays empty and the screenshot
                // folder is tried next.
                logDebug(QStringLiteral("Failed to create attachment from clipboard image: ") +
                         failureText(error));
            }
            if (!self) {
                co_return false;
            }
            if (pasted) {
                const QList<AttachmentModel> candidates{*pasted};
                const QList<SkippedPickedFile> none;
                co_await processAttachments(candidates, none, BusyFlag::files);
                co_return true;
            }
        }
        const std::optional<QString> screenshot = recentScreenshotFile();
        if (!screenshot) {
            // This also lowers the files flag that beginStorageOperation raised.
            publishFailure(BusyFlag::files, QStringLiteral("No files or images found in clipboard"),
                           FileAttachmentErrorType::fileAccess, std::nullopt);
            co_return false;
        }
        const QFileInfo info(*screenshot);
        const QString mimeType = MimeTypes::forPath(*screenshot).value_or(QStringLiteral("image/png"));
        const QList<AttachmentModel> candidates{
            AttachmentModel::fromFile(info.fileName(), *screenshot, info.size(), mimeType, {}, clock())};
        const QList<SkippedPickedFile> none;
        co_await processAttachments(candidates, none, BusyFlag::files);
        co_return true;
    } catch (const std::exception& error) {
        if (self) {
            publishOperationFailure(BusyFlag::files, QStringLiteral("paste files"),
                                    QStringLiteral("Failed to paste from clipboard: "),
                                    FileAttachmentErrorType::fileAccess, error);
        }
        co_return false;
    }
}

// Takes files the caller already has, so there is no dialog and no storage step. No busy flag is
// raised either: a second call or a picker may start while this batch is being hashed.
QCoro::Task<> FileAttachmentCubit::processSelectedFiles(QList<QFileInfo> files) {
    if (isBusy()) {
        co_return;
    }
    publishStart(BusyFlag::none);
    QList<AttachmentModel> candidates;
    try {
        for (const QFileInfo& file : files) {
            candidates.append(attachmentFromFile(file.filePath()));
        }
    } catch (const std::exception& error) {
        // A failure while the candidates are built drops the whole batch, whereas a failure inside
        // processAttachments costs only the file concerned.
        const QString text = failureText(error);
        publishFailure(BusyFlag::none, QStringLiteral("Failed to process files: ") + text,
                       FileAttachmentErrorType::fileAccess,
                       QVariantMap{{QStringLiteral("operation"), QStringLiteral("process files")},
                                   {QStringLiteral("error"), text},
                                   {QStringLiteral("fileCount"), files.size()}});
        co_return;
    }
    const QList<SkippedPickedFile> none;
    co_await processAttachments(candidates, none, BusyFlag::none);
}

AttachmentModel FileAttachmentCubit::attachmentFromFile(const QString& path) const {
    const QFileInfo info(path);
    // QFileInfo::size() gives 0 for a missing file, the same as for an empty one; -1 keeps the two
    // apart.
    const qint64 size = info.exists() ? info.size() : -1;
    const QString mimeType = MimeTypes::forPath(path).value_or(QStringLiteral("application/octet-stream"));
    // The text after the last slash: "/home/a/b.txt" gives "b.txt".
    const QString name = path.section(u'/', -1);
    return AttachmentModel::fromFile(name, path, size, mimeType, {}, clock());
}

// Checks each candidate and appends those that pass; the files the picker skipped are reported first.
// Only the content digests are computed away from the UI thread: the merge itself reads the list as it is
// then and does not wait, so no batch overwrites another's additions.
QCoro::Task<> FileAttachmentCubit::processAttachments(QList<AttachmentModel> candidates,
                                                      QList<SkippedPickedFile> skipped, BusyFlag flag) {
    QPointer self(this);
    QStringList paths;
    for (const AttachmentModel& candidate : candidates) {
        paths.append(candidate.path);
    }
    // The worker gets its own copy of the paths and touches neither this object nor the
    // coroutine's locals, so it can run on after the cubit is gone.
    QFuture<QList<std::optional<FileFingerprint>>> hashing = QtConcurrent::run([paths] {
        QList<std::optional<FileFingerprint>> fingerprints;
        for (const QString& path : paths) {
            // An entry is added even when there is no fingerprint. This keeps the positions equal
            // to those in `candidates`, which the merge below relies on when it looks up by index.
            fingerprints.append(pendingCandidateFingerprint(path));
        }
        return fingerprints;
    });
    const QList<std::optional<FileFingerprint>> fingerprints = co_await hashing;
    if (!self) {
        co_return;
    }

    // Do not add a wait between this copy and the final emit: another batch could publish in
    // between, and its additions would be lost when `merged` is written back.
    QList<AttachmentModel> merged = state().attachments;
    QStringList messages;
    QVariantList details;
    FileAttachmentErrorType lastKind = FileAttachmentErrorType::none;
    // Message, detail and kind are recorded together, so lastKind belongs to the last message,
    // which is the one shown.
    const auto reject = [&](const QString& message, FileAttachmentErrorType kind, const QVariantMap& detail) {
        messages.append(message);
        details.append(detail);
        lastKind = kind;
    };

    for (const SkippedPickedFile& file : skipped) {
        const FileAttachmentErrorType kind = rejectionKind(file.message);
        reject(file.message, kind,
               QVariantMap{{QStringLiteral("fileName"), file.name},
                           {QStringLiteral("filePath"), file.path},
                           {QStringLiteral("errorMessage"), file.message},
                           {QStringLiteral("specificErrorType"), toString(kind)}});
    }
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        const AttachmentModel& candidate = candidates[index];
        try {
            // This looks at the published list only; repeats within the batch are left to the
            // fingerprint comparison below.
            if (state().getAttachmentById(candidate.id)) {
                reject(AttachmentDuplicates::alreadyAttachedMessage(candidate.name),
                       FileAttachmentErrorType::duplicate,
                       QVariantMap{{QStringLiteral("fileName"), candidate.name},
                                   {QStringLiteral("fileId"), candidate.id},
                                   {QStringLiteral("errorType"), QStringLiteral("duplicate")}});
                continue;
            }
            // Validation comes before the fingerprint is stored, so a rejected file leaves no
            // entry in m_contentKeys.
            const FileCheckResult check = m_validation->validateFile(candidate.path);
            if (!check.isValid) {
                const QString message =
                    check.errorMessage.value_or(QStringLiteral("Invalid file: ") + candidate.name);
                const FileAttachmentErrorType kind = rejectionKind(message);
                reject(message, kind,
                       QVariantMap{{QStringLiteral("fileName"), candidate.name},
                                   {QStringLiteral("fileSize"), candidate.size},
                                   {QStringLiteral("filePath"), candidate.path},
                                   {QStringLiteral("mimeType"), candidate.mimeType},
                                   {QStringLiteral("errorMessage"), message},
                                   {QStringLiteral("specificErrorType"), toString(kind)}});
                continue;
            }
            // value() returns a copy, which the const reference keeps alive for the rest of this
            // block. A candidate without a fingerprint skips the content comparison and joins on
            // validation alone.
            const std::optional<FileFingerprint>& key = fingerprints.value(index);
            if (key) {
                // `merged` already holds the files accepted earlier in this batch. If a.txt and
                // copy.txt have the same bytes, a.txt is added with its key, and copy.txt then
                // finds that key and is rejected.
                const bool pendingAlready =
                    std::any_of(merged.cbegin(), merged.cend(), [&](const AttachmentModel& pending) {
                        const auto known = m_contentKeys.constFind(pending.id);
                        return known != m_contentKeys.cend() && *known == *key;
                    });
                if (pendingAlready) {
                    reject(AttachmentDuplicates::alreadyAttachedMessage(candidate.name),
                           FileAttachmentErrorType::duplicate,
                           QVariantMap{{QStringLiteral("fileName"), candidate.name},
                                       {QStringLiteral("fileId"), candidate.id},
                                       {QStringLiteral("errorType"), QStringLiteral("duplicate")}});
                    continue;
                }
                // Stored by id so that later batches can compare without reading this file again.
                m_contentKeys.insert(candidate.id, *key);
            }
            merged.append(candidate);
        } catch (const std::exception& error) {
            const QString text = failureText(error);
            // Both values go in with one arg() call, so a file name that itself contains "%2" is
            // not taken for a placeholder.
            reject(QStringLiteral("Error processing file \"%1\": %2").arg(candidate.name, text),
                   FileAttachmentErrorType::fileAccess,
                   QVariantMap{{QStringLiteral("fileName"), candidate.name},
                               {QStringLiteral("error"), text},
                               {QStringLiteral("errorType"), QStringLiteral("fileAccess")}});
        }
    }

    FileAttachmentState next = state();
    next.attachments = merged;
    if (messages.isEmpty()) {
        next.errorMessage.reset();
        next.errorType = FileAttachmentErrorType::none;
        next.errorDetails.reset();
    } else {
        // Only the last message is shown, but the details keep them all: three rejections give the
        // third one's text and kind, and an "errors" list of three entries. Skipped files come
        // first, so a rejected candidate takes precedence over them.
        next.errorMessage = messages.last();
        next.errorType = lastKind;
        next.errorDetails = QVariantMap{{QStringLiteral("errors"), details}};
    }
    // Only the flag of the operation that started this batch: a drop finishing while a picker is open
    // leaves that picker's flag set, so no second picker can open.
    if (flag == BusyFlag::files) {
        next.isPickingFiles = false;
    } else if (flag == BusyFlag::images) {
        next.isPickingImages = false;
    }
    emit(std::move(next));
}

void FileAttachmentCubit::removeAttachment(const QString& id) {
    FileAttachmentState next = state();
    // An unknown id changes nothing in the list but is reported to the user.
    if (!state().getAttachmentById(id)) {
        next.errorMessage = QStringLiteral("Attachment not found");
        emit(std::move(next));
        return;
    }
    next.attachments.removeIf([&id](const AttachmentModel& attachment) { return attachment.id == id; });
    next.errorMessage.reset();
    // The comparison looks up only ids still in the list, so the key has no further use; dropping
    // it keeps the map from growing with removed files.
    m_contentKeys.remove(id);
    emit(std::move(next));
}

void FileAttachmentCubit::clearAttachments() {
    // Returning before the emit spares listeners a needless update, and an error on show stays.
    if (state().attachments.isEmpty()) {
        return;
    }
    FileAttachmentState next = state();
    next.attachments.clear();
    next.errorMessage.reset();
    m_contentKeys.clear();
    emit(std::move(next));
}

// Only logs: attachments, fingerprints and flags all survive the call.
void FileAttachmentCubit::close() {
    logDebug(QStringLiteral("⚠️ [FileAttachmentCubit] close() called but ignored (Singleton)"));
}

// A screenshot the user took within the last minute, from the desktop's screenshot folder: the newest
// ten pictures there, the first regular file among them that is fresh enough.
std::optional<QString> FileAttachmentCubit::recentScreenshotFile() const {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) {
        return std::nullopt;
    }
    const QDir folder(pictures + QStringLiteral("/Screenshots"));
    if (!folder.exists()) {
        return std::nullopt;
    }
    const QStringList patterns{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                               QStringLiteral("*.heic")};
    // QDir::Time puts the latest modification first. Name filters ignore case unless
    // QDir::CaseSensitive is given, so "A.PNG" is found too.
    const QFileInfoList newest = folder.entryInfoList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Time);
    // Microseconds are cut down to milliseconds to match the file time used below.
    const qint64 nowMs = clock().now().microsecondsSinceEpoch() / 1000;
    // An unsuitable entry does not end the search, because a file stamped far in the future sorts
    // ahead of a genuinely fresh one.
    for (qsizetype index = 0; index < newest.size() && index < kScreenshotCandidates; ++index) {
        const QFileInfo& candidate = newest[index];
        if (!candidate.isFile()) {
            continue;
        }
        // The division drops the fraction: a picture 60,900 ms old counts as 60 seconds and still
        // passes, one of 61,000 ms does not. The absolute value below allows the same margin for a
        // file time slightly ahead of the clock.
        const qint64 ageSeconds = (nowMs - candidate.lastModified().toMSecsSinceEpoch()) / 1000;
        if (std::llabs(ageSeconds) <= kFreshScreenshotSeconds) {
            return candidate.absoluteFilePath();
        }
    }
    return std::nullopt;
}
