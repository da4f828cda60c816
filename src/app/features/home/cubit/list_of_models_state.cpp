/*
 * Narrows the catalogue by name, then by kind, and moves the favourites to the front last. Each
 * filter hands its input back unchanged when its own criterion is empty, so a state without query
 * or filters lists the whole catalogue. The result is not stored: filteredModels() works it out
 * from the fields at each call.
 */
#include "features/home/cubit/list_of_models_state.h"

#include "data/models/favorites_first.h"

#include <QSet>

ListOfModelsState ListOfModelsState::initial(QList<OpenRouterModelModel> favoriteModels,
                                             QList<OpenRouterModelModel> models) {
    return ListOfModelsState{.models = std::move(models), .favoriteModels = std::move(favoriteModels)};
}

QList<OpenRouterModelModel> modelsMatchingSearch(const QList<OpenRouterModelModel>& models,
                                                 const QString& query) {
    // Blanks count as text: a query of one space keeps only the names that contain a space.
    if (query.isEmpty()) {
        return models;
    }
    QList<OpenRouterModelModel> matching;
    for (const OpenRouterModelModel& model : models) {
        // A model without a name drops out at the first typed character.
        if (model.name && model.name->contains(query, Qt::CaseInsensitive)) {
            matching.append(model);
        }
    }
    return matching;
}

QList<OpenRouterModelModel> modelsMatchingModalities(const QList<OpenRouterModelModel>& models,
                                                     const QList<OutputModality>& filters) {
    if (filters.isEmpty()) {
        return models;
    }
    // Kinds are compared by value name, so an input kind matches the output filter of the same name and
    // the input-only kind "file" matches none.
    QSet<QString> filterNames;
    for (OutputModality filter : filters) {
        filterNames.insert(toString(filter));
    }
    QList<OpenRouterModelModel> matching;
    for (const OpenRouterModelModel& model : models) {
        // One match is enough, so each further filter widens the result instead of narrowing it.
        bool matches = false;
        for (OutputModality output : model.supportedOutputModalities()) {
            matches = matches || filterNames.contains(toString(output));
        }
        for (InputModality input : model.supportedModalities()) {
            matches = matches || filterNames.contains(toString(input));
        }
        if (matches) {
            matching.append(model);
        }
    }
    return matching;
}

QList<OpenRouterModelModel> ListOfModelsState::filteredModels() const {
    return favoritesFirst(
        modelsMatchingModalities(modelsMatchingSearch(models, searchQuery), selectedModalityFilters),
        favoriteModels);
}
