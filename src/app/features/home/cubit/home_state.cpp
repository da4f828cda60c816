#include "features/home/cubit/home_state.h"

#include <QSet>

QList<OpenRouterModelModel> HomeState::filteredModels() const {
    const std::optional<QList<OpenRouterModelModel>>& modeList =
        chatMode == ChatMode::imagine ? cachedImageModels : cachedAskModels;
    const QList<OpenRouterModelModel>& list = modeList ? *modeList : models;
    if (favoriteModels.isEmpty()) {
        return list;
    }
    QSet<QString> favoriteIds;
    for (const OpenRouterModelModel& favorite : favoriteModels) {
        if (favorite.id) {
            favoriteIds.insert(*favorite.id);
        }
    }
    QList<OpenRouterModelModel> favoritesFirst;
    QList<OpenRouterModelModel> others;
    for (const OpenRouterModelModel& model : list) {
        (model.id && favoriteIds.contains(*model.id) ? favoritesFirst : others).append(model);
    }
    favoritesFirst.append(others);
    return favoritesFirst;
}
