#pragma once

#include "features/home/cubit/list_of_models_state.h"

#include "core/di/service_locator.h"
#include "core/state/cubit.h"

#include <QCoroTask>

/// The catalogue sheet's search text, kind filters and favourites. Every operation catches and logs its
/// failures; only a failed favourites refresh becomes a visible error state.
class ListOfModelsCubit : public Cubit<ListOfModelsState> {
    Q_OBJECT

public:
    /// The favourites store is looked up in `locator` at each refresh.
    ListOfModelsCubit(ServiceLocator& locator, ListOfModelsState initial, QObject* parent = nullptr);

    /// Publishes `query` as it is, blanks included.
    void updateSearchQuery(const QString& query);
    /// Removes `modality` from the filters when selected, adds it at the end otherwise.
    void toggleModalityFilter(OutputModality modality);
    void clearModalityFilters();
    /// Re-reads the favourite ids and publishes the catalogue models among them, in catalogue order.
    QCoro::Task<> refreshFavorites();

private:
    ServiceLocator& m_locator;
};
