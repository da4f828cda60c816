/*
 * Splits the models into favourites and the rest in one pass, then joins the two lists. The
 * favourites' own order plays no part, and a favourite that is not among the models is not added.
 */
#include "data/models/favorites_first.h"

#include <QSet>

QList<OpenRouterModelModel> favoritesFirst(const QList<OpenRouterModelModel>& models,
                                           const QList<OpenRouterModelModel>& favorites) {
    if (favorites.isEmpty()) {
        return models;
    }
    QSet<QString> favoriteIds;
    for (const OpenRouterModelModel& favorite : favorites) {
        if (favorite.id) {
            favoriteIds.insert(*favorite.id);
        }
    }
    QList<OpenRouterModelModel> first;
    QList<OpenRouterModelModel> others;
    // A model without an id goes to the others. With models a, b, c, d and favourites d, b, the
    // lists become b, d and a, c, so the result is b, d, a, c.
    for (const OpenRouterModelModel& model : models) {
        (model.id && favoriteIds.contains(*model.id) ? first : others).append(model);
    }
    first.append(others);
    return first;
}
