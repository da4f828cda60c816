#pragma once

#include "core/services/cloud/offline_queue_service.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

/// The offline queue over the backend: one executor per operation type, each run under the network
/// retry policy. An operation whose type has no executor, or whose data its executor's check refuses, is
/// dropped without running.
class SupabaseOfflineQueueService final : public OfflineQueueService {
    Q_OBJECT

public:
    /// Runs one operation; throws what makes it fail.
    using OperationExecutor = std::function<QCoro::Task<>(PendingOperation)>;
    /// Throws when `data` is not what the executor needs, with a text that says what is wrong.
    using DataCheck = std::function<void(const QJsonObject& data)>;

    using OfflineQueueService::OfflineQueueService;

    /// Stores the executor and the check of its data for `type`, replacing earlier ones.
    void registerOperationExecutor(const QString& type, OperationExecutor executor, DataCheck checkData);

    /// Runs the operation's executor, trying again up to three attempts in all as the network retry
    /// policy allows. Throws StorageError NO_EXECUTOR for a type without executor, else the last error.
    QCoro::Task<> processOperation(PendingOperation operation) override;

protected:
    std::optional<QString> rejectionReason(const PendingOperation& operation) const override;

private:
    struct Registration {
        OperationExecutor executor;
        DataCheck checkData;
    };

    QHash<QString, Registration> m_executors;
};
