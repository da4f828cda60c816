/*
 * Holds the search text, modality filters and favourites of a model list, each change being made
 * on a copy of the state that is then emitted. The models come with the initial state and are not
 * fetched here. Refreshing the favourites matches the stored ids against those models and reports
 * its course through the status.
 */
#include "features/home/cubit/list_of_models_cubit.h"

#include "data/local/favorites_storage_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <QSet>

// The locator is kept by reference and used at each refresh, so it must outlive the cubit.
ListOfModelsCubit::ListOfModelsCubit(ServiceLocator& locator, ListOfModelsState initial, QObject* parent)
    : Cubit(std::move(initial), parent), m_locator(locator) {}

void ListOfModelsCubit::updateSearchQuery(const QString& query) {
    ListOfModelsState next = state();
    next.searchQuery = query;
    emit(std::move(next));
}

void ListOfModelsCubit::toggleModalityFilter(OutputModality modality) {
    ListOfModelsState next = state();
    // Removal succeeds only if the filter was on; otherwise it is appended, so the list keeps the
    // order of choosing.
    if (!next.selectedModalityFilters.removeOne(modality)) {
        next.selectedModalityFilters.append(modality);
    }
    emit(std::move(next));
}

void ListOfModelsCubit::clearModalityFilters() {
    ListOfModelsState next = state();
    next.selectedModalityFilters.clear();
    emit(std::move(next));
}

QCoro::Task<> ListOfModelsCubit::refreshFavorites() {
    ListOfModelsState loading = state();
    loading.status = ZunoStatus::loading;
    emit(loading);
    try {
        const QStringList ids = m_locator.get<FavoritesStorageService>()->getFavoritesModel();
        const QSet<QString> favoriteIds(ids.begin(), ids.end());
        QList<OpenRouterModelModel> favorites;
        QSet<QString> taken;
        for (const OpenRouterModelModel& model : state().models) {
            if (model.id && favoriteIds.contains(*model.id) && !taken.contains(*model.id)) {
                taken.insert(*model.id);
                favorites.append(model);
            }
        }
        ListOfModelsState next = state();
        next.status = ZunoStatus::success;
        next.favoriteModels = std::move(favorites);
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("ListOfModelsCubit: Error refreshing favorites: ") +
                 exceptionText(std::current_exception()));
        // The copy keeps the previous favourites, so a failure changes only the status and the
        // message.
        ListOfModelsState failed = state();
        failed.status = ZunoStatus::error;
        failed.errorMessage = QStringLiteral("Failed to refresh favorites");
        emit(std::move(failed));
    }
    // Makes this a coroutine, as its return type requires; with no await in the body, it runs
    // through without suspending.
    co_return;
}
