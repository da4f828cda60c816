#pragma once

#include "data/models/building_block.h"

#include <QList>
#include <QString>

#include <variant>

/// Before the first load.
struct BuildingBlocksInitial {};

/// The stored blocks, newest first.
struct BuildingBlocksLoaded {
    QList<BuildingBlock> blocks;
};

/// A load or a save failed with `message`.
struct BuildingBlocksError {
    QString message;
};

/// What the building blocks holder publishes: one of the three states. It has no equality on purpose, so
/// every published state reaches the listeners, also one that holds the same list.
struct BuildingBlocksState : std::variant<BuildingBlocksInitial, BuildingBlocksLoaded, BuildingBlocksError> {
    using variant::variant;

    bool operator==(const BuildingBlocksState&) const = delete;
};
