#pragma once

#include "features/editor/cubit/building_blocks_state.h"

#include "core/state/cubit.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class BuildingBlocksStorageService;

/// The app's one holder of saved building blocks: chat bubbles add to it, the editor's drawer lists,
/// inserts and deletes. Storage failures are logged and published, never thrown at the callers.
class BuildingBlocksCubit : public Cubit<BuildingBlocksState> {
    Q_OBJECT

public:
    /// Loads the stored blocks at once.
    explicit BuildingBlocksCubit(std::shared_ptr<BuildingBlocksStorageService> storage,
                                 QObject* parent = nullptr);

    /// Stores a block of `content` in front of the others; true when it was stored. A failure publishes
    /// the error and then the list again.
    QCoro::Task<bool> addBlock(QString content, std::optional<QString> sourceMessageId = std::nullopt);
    /// Removes `block`; a failure is only logged.
    QCoro::Task<> deleteBlock(BuildingBlock block);

private:
    void loadBlocks();

    std::shared_ptr<BuildingBlocksStorageService> m_storage;
};
