#pragma once

#include "features/home/cubit/list_of_models_state.h"

#include "data/models/open_router_model_model.h"

#include "core/di/service_locator.h"
#include "shared/utils/debauncer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ListOfModelsCubit;
class ModelListView;
class ModelRowSwipe;
class OutputModalityFilterBar;
class QStackedWidget;
class RemoteLogoCache;
class ZunoIconButton;
class ZunoTextField;
struct ModelRowAction;

/// The catalogue sheet's body: the kind filter bar, the search field with its clear button and the rows
/// of the catalogue state's filtered models, or the empty-filter state with "Clear Filters" when the
/// filters leave none. Each row's favourite action sits in its swipe pane, context menu and Ctrl+D; the
/// rows show the providers' remote logos when a logo search service is registered.
class ListOfModelsContent : public QWidget {
    Q_OBJECT

public:
    /// The favourites store and the logo search service are looked up in `locator`. `parent` must lie in
    /// a localization scope: the texts are read at construction.
    ListOfModelsContent(std::shared_ptr<ListOfModelsCubit> cubit, ServiceLocator& locator, Clock& clock,
                        QWidget* parent);

    ModelRowSwipe* rowSwipe() const { return m_swipe; }

    /// Marks the model of `row` a favourite or removes the mark, with a toast either way, then refreshes
    /// the favourites; a failing store shows "Failed to update favorites" and refreshes nothing.
    QCoro::Task<> toggleFavorite(int row);

Q_SIGNALS:
    /// A row was tapped.
    void modelChosen(const OpenRouterModelModel& model);

private:
    void render(const ListOfModelsState& state);
    QList<ModelRowAction> rowActions(int row) const;
    void clearSearch();

    std::shared_ptr<ListOfModelsCubit> m_cubit;
    /// The state the rows were last built from.
    std::optional<ListOfModelsState> m_rendered;
    ServiceLocator& m_locator;
    Debauncer m_searchDebauncer;
    OutputModalityFilterBar* m_filterBar;
    ZunoTextField* m_searchField;
    QPointer<ZunoIconButton> m_clearSearch;
    bool m_searchHasText = false;
    QStackedWidget* m_body;
    ModelListView* m_list;
    QWidget* m_emptyFilterState;
    ModelRowSwipe* m_swipe;
    RemoteLogoCache* m_logos = nullptr;
};
