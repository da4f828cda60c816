#pragma once

#include "data/models/context_model.h"

#include <QList>
#include <QString>

#include <optional>

/// The chat's active knowledge contexts, which live only as long as their holder.
struct ContextState {
    QList<ContextModel> activeContexts{};
    /// The text of the last failed analysis; kept once set.
    std::optional<QString> errorMessage{};
    bool isAnalyzing = false;

    bool operator==(const ContextState&) const = default;
};
