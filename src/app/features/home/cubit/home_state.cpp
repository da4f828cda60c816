/*
 * Chooses the model list that fits the current chat mode and moves the favourite models to its
 * front.
 */
#include "features/home/cubit/home_state.h"

#include "data/models/favorites_first.h"

QList<OpenRouterModelModel> HomeState::filteredModels() const {
    return favoritesFirst(modeModels(), favoriteModels);
}

const QList<OpenRouterModelModel>& HomeState::modeModels() const {
    const std::optional<QList<OpenRouterModelModel>>& modeList =
        chatMode == ChatMode::imagine ? cachedImageModels : cachedAskModels;
    // A cached list that is empty is returned as it is; only an unset one falls back to the
    // catalogue.
    return modeList ? *modeList : models;
}
