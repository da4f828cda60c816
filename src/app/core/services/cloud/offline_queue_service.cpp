/*
 * Replays stored cloud operations one at a time and writes the ones that failed back to a sealed
 * box. The constructor reads the connectivity and arms the periodic tick. initialize opens the
 * box, without which a run finds an empty list. Reconnects, ticks and initialize go through
 * processQueueInBackground into processQueue, which reads the list, leaves out what must not run,
 * awaits processOperation for the rest and saves the failures. The flags m_online, m_processing
 * and m_disposed gate these paths and rely on single-threaded use.
 */
#include "core/services/cloud/offline_queue_service.h"

#include "core/di/service_locator.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "data/local/box_storage_service.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_json.h"
#include "platform/boxstore/box_store.h"
#include "platform/connectivity/connectivity_source.h"
#include "platform/connectivity/network_information_source.h"
#include "platform/time/clock.h"

#include <QPointer>

#include <exception>

namespace {

// Call it only inside a catch block; elsewhere std::current_exception() is null and the cause
// would be lost.
QString queueErrorText() {
    return loggableErrorText(std::current_exception());
}

}  // namespace

OfflineQueueService::OfflineQueueService(OfflineQueueOptions options, QObject* parent)
    : QObject(parent),
      m_connectivity(options.connectivity ? std::move(options.connectivity)
                                          : std::make_shared<NetworkInformationSource>()),
      m_store(options.store != nullptr ? options.store : &BoxStore::global()),
      m_cipher(std::move(options.cipher)),
      m_clock(options.clock != nullptr ? options.clock : &Clock::system()) {
    initializeConnectivity();
}

// Defined here because the header only forward-declares ScheduledCall, and the unique_ptr holding
// it needs the complete type to delete it.
OfflineQueueService::~OfflineQueueService() = default;

void OfflineQueueService::initializeConnectivity() {
    try {
        // The first reading is stored without emitting onlineChanged, so a listener that needs the
        // initial state cannot get it from the signal.
        m_online = ConnectivitySource::isOnline(m_connectivity->currentConnections());
        connect(m_connectivity.get(), &ConnectivitySource::connectionsChanged, this,
                &OfflineQueueService::onConnectionsChanged);
        if (m_online) {
            startPeriodicProcessing();
        }
        logInfo(QStringLiteral("Offline queue service initialized, online: ") +
                (m_online ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (...) {
        // A failure counts as offline instead of leaving the constructor, so operations stay
        // queued rather than being tried on an unknown connection.
        m_online = false;
        logError(QStringLiteral("Failed to initialize connectivity monitoring: ") + queueErrorText());
    }
}

void OfflineQueueService::onConnectionsChanged(const QList<ConnectionKind>& kinds) {
    const bool was = m_online;
    m_online = ConnectivitySource::isOnline(kinds);
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    logDebug(QStringLiteral("Connectivity changed: ") + flag(m_online) + QStringLiteral(" (was: ") +
             flag(was) + u')');
    if (!m_disposed) {
        Q_EMIT onlineChanged(m_online);
    }
    // Only the step from offline to online starts a run. Moving from one online connection to
    // another, where both values are true, does not.
    if (!was && m_online) {
        logInfo(QStringLiteral("Device came back online, processing queue"));
        processQueueInBackground();
    }
}

void OfflineQueueService::startPeriodicProcessing() {
    m_periodicTimer.reset();
    schedulePeriodicTick();
}

void OfflineQueueService::schedulePeriodicTick() {
    // Each call arms a single tick, and the tick arms its successor before looking at the queue,
    // so the chain goes on through offline periods and empty queues. Dropping m_periodicTimer ends
    // it.
    m_periodicTimer = m_clock->schedule(kProcessingInterval, [this] {
        schedulePeriodicTick();
        if (m_online && hasQueuedOperations()) {
            processQueueInBackground();
        }
    });
}

QCoro::Task<> OfflineQueueService::initialize() {
    try {
        // A cipher given in the options wins and the service locator is then not asked at all.
        std::optional<BoxCipher> cipher = m_cipher;
        if (!cipher) {
            // The queue holds chat content and drives deletes at the backend: it is sealed like the
            // common box, never kept in the clear.
            const std::shared_ptr<Box> common = serviceLocator().get<Box>();
            if (!common->isEncrypted()) {
                throw BoxError(BoxError::Kind::cipherMismatch,
                               QStringLiteral("the common box is not encrypted"));
            }
            cipher = common->cipher();
        }
        m_box = BoxStorageService::openSealedBox(*m_store, QString::fromLatin1(kBoxName), *cipher);
        logInfo(QStringLiteral("Offline queue storage initialized"));
    } catch (...) {
        // Every cause, including a missing or unencrypted common box, reaches the caller as one
        // StorageError that carries the original exception.
        const std::exception_ptr failure = std::current_exception();
        logError(QStringLiteral("Failed to initialize offline queue storage: ") + exceptionText(failure));
        throw StorageError(QStringLiteral("Failed to initialize offline queue storage"),
                           QStringLiteral("QUEUE_INIT_FAILED"), std::nullopt, std::nullopt, failure);
    }
    // Neither this cleanup nor the background run lets an exception out, so once the box is open
    // initialize succeeds.
    cleanupExpiredOperations();
    if (m_online) {
        processQueueInBackground();
    }
    co_return;
}

void OfflineQueueService::cleanupExpiredOperations() {
    try {
        const QList<PendingOperation> operations = getPendingOperationsInternal();
        QList<PendingOperation> kept;
        for (const PendingOperation& operation : operations) {
            if (!operation.isExpired(m_clock->now())) {
                kept.append(operation);
            }
        }
        const qsizetype dropped = operations.size() - kept.size();
        // An unreadable list arrives here as an empty one and gives dropped = 0, so nothing is
        // written over the stored value. With 5 operations of which 2 expired, dropped is 2 and
        // the size 3 is published.
        if (dropped > 0) {
            logInfo(QStringLiteral("Cleaned up %1 expired operations").arg(dropped));
            savePendingOperationsInternal(kept);
            publishQueueSize(int(kept.size()));
        }
    } catch (...) {
        logError(QStringLiteral("Failed to cleanup expired operations: ") + queueErrorText());
    }
}

void OfflineQueueService::processQueueInBackground() {
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension. Nobody
    // awaits the returned task, so a failure has to be caught and logged inside.
    [](QPointer<OfflineQueueService> self) -> QCoro::Task<> {
        try {
            QCoro::Task<> run = self->processQueue();
            co_await std::move(run);
        } catch (...) {
            logError(QStringLiteral("Background queue processing failed: ") + queueErrorText());
        }
    }(QPointer<OfflineQueueService>(this));
}

// The time check common to all queues comes first; only then is the subclass asked through
// rejectionReason.
std::optional<QString> OfflineQueueService::dropReason(const PendingOperation& operation) const {
    if (operation.timestamp > m_clock->now()) {
        return QStringLiteral("its timestamp lies in the future");
    }
    return rejectionReason(operation);
}

QCoro::Task<> OfflineQueueService::processQueue() {
    // A plain flag is enough because there is no suspension between this test and setting it
    // below, and all calls come from one thread.
    if (m_processing) {
        logDebug(QStringLiteral("Queue processing already in progress, skipping"));
        co_return;
    }
    if (!m_online) {
        logDebug(QStringLiteral("Device is offline, skipping queue processing"));
        co_return;
    }
    QPointer<OfflineQueueService> self(this);
    m_processing = true;
    try {
        logDebug(QStringLiteral("Starting queue processing"));
        const QList<PendingOperation> operations = getPendingOperationsInternal();
        // Empty may also mean that the box is closed or the read failed. Returning before the save
        // keeps such a stored list from being replaced by an empty one. The flag is cleared here
        // because co_return skips the end of the function.
        if (operations.isEmpty()) {
            logDebug(QStringLiteral("No operations in queue"));
            m_processing = false;
            co_return;
        }
        logInfo(QStringLiteral("Processing %1 queued operations").arg(operations.size()));

        int processed = 0;
        QList<PendingOperation> failed;
        for (const PendingOperation& operation : operations) {
            if (operation.isExpired(m_clock->now())) {
                logWarning(QStringLiteral("Skipping expired operation: ") + operation.id);
                // Dropped operations count as processed, and since they are not added to the
                // failed list the save below removes them. Of 5 operations with 1 expired, 3
                // successful and 1 failed, the log reports 4 processed, 1 failed and 1 remaining.
                ++processed;
                continue;
            }
            if (const std::optional<QString> reason = dropReason(operation)) {
                logWarning(QStringLiteral("Dropping invalid operation ") + operation.id +
                           QStringLiteral(" (") + operation.type + QStringLiteral("): ") + *reason);
                ++processed;
                continue;
            }
            // The limit is checked before a run, not after a failure. With maxRetries 3 an
            // operation fails with counts 0, 1 and 2, is stored with 3 and is dropped at the next
            // run without a fourth try.
            if (operation.retryCount >= operation.maxRetries) {
                logWarning(QStringLiteral("Skipping operation that exceeded max retries: ") + operation.id);
                ++processed;
                continue;
            }
            // The exception is kept for later so that one failure does not end the loop and the
            // check for a destroyed service comes first on both outcomes.
            std::exception_ptr failure;
            try {
                logDebug(QStringLiteral("Processing operation: ") + operation.type + QStringLiteral(" (") +
                         operation.id + u')');
                QCoro::Task<> running = processOperation(operation);
                co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            // The service may have been destroyed during the await. From here on no member may be
            // touched, so not even m_processing is reset.
            if (!self) {
                co_return;
            }
            if (failure) {
                logWarning(QStringLiteral("Failed to process operation ") + operation.id +
                           QStringLiteral(": ") + loggableErrorText(failure));
                PendingOperation retried = operation;
                ++retried.retryCount;
                failed.append(retried);
                continue;
            }
            ++processed;
            logInfo(QStringLiteral("Successfully processed operation: ") + operation.id);
        }

        // The run changes the stored list only here, after the loop; until then the box still
        // holds finished operations too. Failures keep their relative order.
        savePendingOperationsInternal(failed);
        publishQueueSize(int(failed.size()));
        logInfo(QStringLiteral("Queue processing completed: %1 processed, %2 failed, %3 remaining")
                    .arg(processed)
                    .arg(failed.size())
                    .arg(failed.size()));
    } catch (...) {
        logError(QStringLiteral("Error during queue processing: ") + queueErrorText());
    }
    m_processing = false;
}

int OfflineQueueService::pendingOperationsCount() {
    try {
        return int(getPendingOperationsInternal().size());
    } catch (...) {
        logError(QStringLiteral("Failed to get pending operations count: ") + queueErrorText());
        return 0;
    }
}

QList<PendingOperation> OfflineQueueService::getPendingOperationsInternal() {
    const QString key = QString::fromLatin1(kOperationsKey);
    // Before initialize and after dispose there is no box, so a run started then by a reconnect
    // simply finds nothing to do.
    if (!m_box || !m_box->isOpen() || !m_box->containsKey(key)) {
        return {};
    }
    BoxValue stored;
    try {
        stored = m_box->get(key);
    } catch (const BoxError& error) {
        // Only a value that fails to open is set aside. Other box errors leave it in place, so a
        // later read can still succeed.
        if (error.kind() != BoxError::Kind::unreadableValue) {
            logError(QStringLiteral("Failed to get pending operations: ") + QString::fromUtf8(error.what()));
            return {};
        }
        // A value that does not open under the key was changed outside the app: nothing of it runs.
        m_box->setAside(key);
        logError(
            QStringLiteral("The stored pending operations cannot be opened (%1); they were kept aside in "
                           "the box \"%2\" and the queue starts empty")
                .arg(QString::fromUtf8(error.what()), QString::fromLatin1(kBoxName)));
        return {};
    }
    try {
        QList<PendingOperation> operations;
        int position = 0;
        for (const BoxValue& entry : stored.toList()) {
            try {
                // Each entry has its own try, so a bad one costs only itself. It is missing from
                // the returned list and therefore disappears from the box at the next save.
                operations.append(PendingOperation::fromJson(boxValueToJson(entry).toObject()));
            } catch (const std::exception& error) {
                logWarning(QStringLiteral("Dropping unreadable queued operation at position %1: %2")
                               .arg(position)
                               .arg(QString::fromUtf8(error.what())));
            }
            // Counts unreadable entries as well, so the logged position is the zero-based index in
            // the stored list.
            ++position;
        }
        return operations;
    } catch (...) {
        logError(QStringLiteral("Failed to get pending operations: ") + queueErrorText());
        return {};
    }
}

void OfflineQueueService::savePendingOperationsInternal(const QList<PendingOperation>& operations) {
    if (!m_box || !m_box->isOpen()) {
        return;
    }
    try {
        BoxValue::List list;
        for (const PendingOperation& operation : operations) {
            list.append(boxValueFromJson(operation.toJson()));
        }
        // The whole list is one value under one key, so every save rewrites all operations.
        m_box->put(QString::fromLatin1(kOperationsKey), BoxValue::fromList(std::move(list)));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(QStringLiteral("Failed to save pending operations: ") + exceptionText(failure));
        throw StorageError(QStringLiteral("Failed to save pending operations"),
                           QStringLiteral("QUEUE_SAVE_FAILED"), std::nullopt, std::nullopt, failure);
    }
}

void OfflineQueueService::publishQueueSize(int size) {
    if (!m_disposed) {
        Q_EMIT queueSizeChanged(size);
    }
}

// May be called twice, as the second call finds no box. A run still waiting in processOperation
// goes on, but its save then does nothing and its size is not published, so the stored list stays
// as it was before that run.
void OfflineQueueService::dispose() {
    m_periodicTimer.reset();
    m_disposed = true;
    if (m_box) {
        m_store->closeBox(QString::fromLatin1(kBoxName));
        m_box.reset();
    }
}
