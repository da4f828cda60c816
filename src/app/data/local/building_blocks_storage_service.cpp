/*
 * Keeps all text blocks as one list under one key of the Box, so adding or deleting a block reads
 * the whole list, alters a copy and writes it back. Both writers hand the StoredValue they read to
 * store(), which needs it to prepare the entry before replacing it. Reading logs a failure and
 * still returns a value, while the writers log and rethrow. The Box is looked up in the locator at
 * each use, so it has to be registered by then.
 */
#include "data/local/building_blocks_storage_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"

#include "platform/boxstore/box_error.h"

namespace {

const QString kBuildingBlocksLoggerName = QStringLiteral("BuildingBlocksStorageService");

void logBlocksInfo(const QString& message) {
    logInfo(message, kBuildingBlocksLoggerName);
}

void logBlocksError(const QString& message) {
    Logger::global().log(LogLevel::error, logLine(kBuildingBlocksLoggerName, message));
}

QString blocksKey() {
    return QLatin1String(BuildingBlocksStorageService::kBlocksKey);
}

// One element that is not a BuildingBlock fails the whole list, so a damaged list is never passed
// on as a shorter one. An empty stored list comes back as an empty list, not as nullopt.
std::optional<QList<BuildingBlock>> decodeBuildingBlocks(const BoxValue& value) {
    QList<BuildingBlock> blocks;
    for (const BoxValue& element : value.toList()) {
        const BuildingBlock* block = element.recordAs<BuildingBlock>();
        if (!block) {
            throw BoxError(BoxError::Kind::format,
                           QStringLiteral("the stored list holds a %1 among its blocks")
                               .arg(BoxValue::typeName(element.type())));
        }
        blocks.append(*block);
    }
    return blocks;
}

BoxValue encodeBuildingBlocks(const QList<BuildingBlock>& blocks) {
    BoxValue::List values;
    values.reserve(blocks.size());
    for (const BuildingBlock& block : blocks) {
        values.append(BoxValue::fromRecord(block));
    }
    return BoxValue::fromList(std::move(values));
}

}  // namespace

BuildingBlocksStorageService::BuildingBlocksStorageService(ServiceLocator& locator, const Clock& clock)
    : m_locator(locator), m_clock(clock) {}

StoredValue<QList<BuildingBlock>> BuildingBlocksStorageService::readAll() const {
    auto stored = StoredValue<QList<BuildingBlock>>::read(m_locator, blocksKey(), decodeBuildingBlocks);
    if (stored.error) {
        logBlocksError(QStringLiteral("Failed to get building blocks: ") + stored.errorText());
    }
    return stored;
}

QList<BuildingBlock> BuildingBlocksStorageService::getAll() const {
    return readAll().value;
}

// `previous` must come from a readAll() made just before: prepareWrite() works from how that read
// ended, and has to run before put() replaces the entry.
void BuildingBlocksStorageService::store(const StoredValue<QList<BuildingBlock>>& previous,
                                         const QList<BuildingBlock>& blocks) {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    previous.prepareWrite(*box, blocksKey(), kBuildingBlocksLoggerName);
    box->put(blocksKey(), encodeBuildingBlocks(blocks));
}

// Nothing is awaited between the read and the write, so no other task on the same thread can
// change the list in between.
QCoro::Task<> BuildingBlocksStorageService::add(QString content, std::optional<QString> sourceMessageId) {
    try {
        const StoredValue<QList<BuildingBlock>> stored = readAll();
        const BuildingBlock block = BuildingBlock::create(content, sourceMessageId, m_clock, m_uuids);
        // With [b, a] stored, adding c stores [c, b, a]; this is what keeps the list newest first.
        store(stored, QList<BuildingBlock>{block} + stored.value);
        logBlocksInfo(QStringLiteral("BuildingBlock added: ") + block.id);
    } catch (...) {
        logBlocksError(QStringLiteral("Failed to add building block: ") +
                       exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}

QCoro::Task<> BuildingBlocksStorageService::deleteBlock(BuildingBlock block) {
    try {
        const StoredValue<QList<BuildingBlock>> stored = readAll();
        QList<BuildingBlock> remaining = stored.value;
        // Equality is tried before the id because several blocks may share an id: searching by id
        // alone would take the front one even when the caller meant another.
        qsizetype index = remaining.indexOf(block);
        if (index < 0) {
            const auto sameId =
                std::find_if(remaining.cbegin(), remaining.cend(),
                             [&block](const BuildingBlock& other) { return other.id == block.id; });
            // Keeps -1 as the mark for "not found", the same as indexOf() gives, so one test below
            // covers both searches.
            index = sameId == remaining.cend() ? -1 : std::distance(remaining.cbegin(), sameId);
        }
        if (index >= 0) {
            remaining.removeAt(index);
        }
        // Also runs when no block matched; the list is then written back unchanged.
        store(stored, remaining);
        logBlocksInfo(QStringLiteral("BuildingBlock deleted: ") + block.id);
    } catch (...) {
        logBlocksError(QStringLiteral("Failed to delete building block: ") +
                       exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}
