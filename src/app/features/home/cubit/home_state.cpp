#include "features/home/cubit/home_state.h"

#include "data/models/favorites_first.h"

QList<OpenRouterModelModel> HomeState::filteredModels() const {
    const std::optional<QList<OpenRouterModelModel>>& modeList =
        chatMode == ChatMode::imagine ? cachedImageModels : cachedAskModels;
    const QList<OpenRouterModelModel>& list = modeList ? *modeList : models;
    return favoritesFirst(list, favoriteModels);
}
