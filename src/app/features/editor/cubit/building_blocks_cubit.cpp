/*
 * Publishes the list of saved blocks and re-reads it from storage after each change instead of
 * editing a copy in memory. Adding and deleting are coroutines during which this object may be
 * destroyed, so both hold the storage themselves and check a QPointer before touching members
 * again.
 */
#include "features/editor/cubit/building_blocks_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"
#include "data/local/building_blocks_storage_service.h"

#include <QPointer>

namespace {

void logBlocksError(const QString& message) {
    Logger::global().log(LogLevel::error, logLine(QStringLiteral("BuildingBlocksCubit"), message));
}

}  // namespace

BuildingBlocksCubit::BuildingBlocksCubit(std::shared_ptr<BuildingBlocksStorageService> storage,
                                         QObject* parent)
    : Cubit(BuildingBlocksInitial{}, parent), m_storage(std::move(storage)) {
    loadBlocks();
}

void BuildingBlocksCubit::loadBlocks() {
    try {
        // getAll() is evaluated before anything is emitted, so a failed read publishes the error
        // state alone.
        safeEmit(BuildingBlocksLoaded{m_storage->getAll()});
    } catch (...) {
        const QString message =
            QStringLiteral("Failed to load blocks: ") + exceptionText(std::current_exception());
        logBlocksError(message);
        safeEmit(BuildingBlocksError{message});
    }
}

QCoro::Task<bool> BuildingBlocksCubit::addBlock(QString content, std::optional<QString> sourceMessageId) {
    QPointer self(this);
    // This copy keeps the storage alive through the co_await even if the cubit and its own pointer
    // are gone by then.
    const std::shared_ptr<BuildingBlocksStorageService> storage = m_storage;
    std::exception_ptr failure;
    try {
        co_await storage->add(content, sourceMessageId);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the cubit gone nothing can be published, but the caller still learns whether the block
    // was stored.
    if (!self) {
        co_return !failure;
    }
    if (failure) {
        const QString message = QStringLiteral("Failed to add block: ") + exceptionText(failure);
        logBlocksError(message);
        safeEmit(BuildingBlocksError{message});
    }
    // Runs after a failure too, so listeners see the error first and then the list again, if it
    // can be read.
    loadBlocks();
    co_return !failure;
}

QCoro::Task<> BuildingBlocksCubit::deleteBlock(BuildingBlock block) {
    QPointer self(this);
    const std::shared_ptr<BuildingBlocksStorageService> storage = m_storage;
    try {
        co_await storage->deleteBlock(block);
    } catch (...) {
        // Uses no member, so it needs no check that the cubit still exists.
        logBlocksError(QStringLiteral("Failed to delete block: ") + exceptionText(std::current_exception()));
        co_return;
    }
    if (self) {
        loadBlocks();
    }
}
