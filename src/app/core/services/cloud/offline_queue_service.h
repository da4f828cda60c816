#pragma once

#include "data/models/cloud/pending_operation.h"
#include "platform/boxstore/box_cipher.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Box;
class BoxStore;
class Clock;
class ConnectivitySource;
class ScheduledCall;
enum class ConnectionKind;

/// Where an OfflineQueueService keeps its operations and learns the time and the connectivity.
struct OfflineQueueOptions {
    /// Null: the platform's network information.
    std::shared_ptr<ConnectivitySource> connectivity;
    /// Null: the process-wide store.
    BoxStore* store = nullptr;
    /// The key of the box; nothing: the common box's, looked up in the container at initialize.
    std::optional<BoxCipher> cipher;
    /// Null: the system clock.
    Clock* clock = nullptr;
};

/// Keeps cloud operations that wait to be sent in the box `offline_queue` and replays them while the
/// device is online: at initialize, when the connection comes back, and every 300 s when the device was
/// online at start. An operation is dropped untried when it is older than 24 hours, when its timestamp
/// lies in the future or when rejectionReason() refuses it, and dropped after its retry limit of failed
/// runs. The box is sealed under the common box's key, so a changed file or value is detected; it is set
/// aside, never deleted. Runs are exclusive: one requested during another is skipped. UI thread only.
class OfflineQueueService : public QObject {
    Q_OBJECT

public:
    static constexpr char kBoxName[] = "offline_queue";
    static constexpr char kOperationsKey[] = "pending_operations";
    static constexpr std::chrono::seconds kProcessingInterval{300};

    /// Reads the connectivity at once and, when online, starts the periodic replay.
    explicit OfflineQueueService(OfflineQueueOptions options = {}, QObject* parent = nullptr);
    ~OfflineQueueService() override;

    /// Opens the box, drops expired operations and, when online, starts a replay in the background.
    /// Throws StorageError QUEUE_INIT_FAILED when the box cannot be opened.
    QCoro::Task<> initialize();
    /// One replay run; never throws.
    QCoro::Task<> processQueue();
    /// Starts processQueue without waiting for it.
    void processQueueInBackground();
    /// The number of stored operations; 0 when they cannot be read.
    int pendingOperationsCount();
    bool hasQueuedOperations() { return pendingOperationsCount() > 0; }
    /// The stored operations in queue order; empty when the box is not open, the key is missing or the
    /// list cannot be read. An entry that cannot be read is left out with a warning.
    QList<PendingOperation> getPendingOperationsInternal();
    /// Replaces the stored list; does nothing when the box is not open. Throws StorageError
    /// QUEUE_SAVE_FAILED.
    void savePendingOperationsInternal(const QList<PendingOperation>& operations);
    /// Runs one operation; throws what the run throws.
    virtual QCoro::Task<> processOperation(PendingOperation operation) = 0;
    /// Stops the periodic replay and the signals and closes the box.
    void dispose();

    bool hasPeriodicTimer() const { return m_periodicTimer != nullptr; }

Q_SIGNALS:
    void onlineChanged(bool online);
    void queueSizeChanged(int size);

protected:
    /// Why `operation` must not run, such as an unknown type or data its executor cannot use; nothing
    /// when it may run.
    virtual std::optional<QString> rejectionReason(const PendingOperation& operation) const = 0;
    Clock& clock() const { return *m_clock; }

private:
    void initializeConnectivity();
    void onConnectionsChanged(const QList<ConnectionKind>& kinds);
    void startPeriodicProcessing();
    void schedulePeriodicTick();
    void cleanupExpiredOperations();
    std::optional<QString> dropReason(const PendingOperation& operation) const;
    void publishQueueSize(int size);

    std::shared_ptr<ConnectivitySource> m_connectivity;
    BoxStore* m_store = nullptr;
    std::optional<BoxCipher> m_cipher;
    Clock* m_clock = nullptr;
    std::shared_ptr<Box> m_box;
    bool m_online = false;
    bool m_processing = false;
    bool m_disposed = false;
    std::unique_ptr<ScheduledCall> m_periodicTimer;
};
