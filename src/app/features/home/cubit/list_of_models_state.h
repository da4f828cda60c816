#pragma once

#include "data/models/open_router_model_model.h"
#include "data/models/output_modality.h"

#include "core/enums/zuno_status.h"

#include <QList>
#include <QString>

#include <optional>

/// What the model catalogue sheet shows: the catalogue it was opened with, the favourites among it, and
/// the user's search text and output-kind filters.
struct ListOfModelsState {
    ZunoStatus status = ZunoStatus::success;
    /// Never changed after the sheet opens.
    QList<OpenRouterModelModel> models{};
    QList<OpenRouterModelModel> favoriteModels{};
    /// Each kind once, in the order the user selected them.
    QList<OutputModality> selectedModalityFilters{};
    QString searchQuery{};
    /// The text of the last failed refresh; kept once set.
    std::optional<QString> errorMessage{};

    static ListOfModelsState initial(QList<OpenRouterModelModel> favoriteModels,
                                     QList<OpenRouterModelModel> models);

    /// The models whose name holds the search text (any case), that accept or produce one of the
    /// selected kinds, with the favourites first; each group keeps the catalogue order.
    QList<OpenRouterModelModel> filteredModels() const;

    bool operator==(const ListOfModelsState&) const = default;
};

/// Keeps the models of `models` that accept or produce one of `filters`; all of them for no filter.
QList<OpenRouterModelModel> modelsMatchingModalities(const QList<OpenRouterModelModel>& models,
                                                     const QList<OutputModality>& filters);
/// The models whose name contains `query`, ignoring case; all of them for the empty query.
QList<OpenRouterModelModel> modelsMatchingSearch(const QList<OpenRouterModelModel>& models,
                                                 const QString& query);
