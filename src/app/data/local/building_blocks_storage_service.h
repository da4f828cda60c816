#pragma once

#include "data/local/stored_value.h"
#include "data/models/building_block.h"

#include "core/di/service_locator.h"
#include "core/helpers/uuid_generator.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QList>

#include <optional>

/// The text blocks of the full-screen editor, newest first, as a list of BuildingBlock records in the
/// common box. Reads never fail; writes log their failures and throw them. Logs under its own name.
class BuildingBlocksStorageService {
public:
    /// The same in every environment.
    static constexpr char kBlocksKey[] = "building_blocks_list";

    explicit BuildingBlocksStorageService(ServiceLocator& locator = serviceLocator(),
                                          const Clock& clock = Clock::system());

    /// The stored blocks, newest first; none when nothing is stored or it cannot be read.
    QList<BuildingBlock> getAll() const;
    /// Stores a new block of `content` in front of the others.
    QCoro::Task<> add(QString content, std::optional<QString> sourceMessageId = std::nullopt);
    /// Removes `block`: the first stored block equal to it, else the first with its id, so that blocks of
    /// earlier versions that share an id go one at a time.
    QCoro::Task<> deleteBlock(BuildingBlock block);

private:
    StoredValue<QList<BuildingBlock>> readAll() const;
    void store(const StoredValue<QList<BuildingBlock>>& previous, const QList<BuildingBlock>& blocks);

    ServiceLocator& m_locator;
    const Clock& m_clock;
    UuidGenerator m_uuids;
};
