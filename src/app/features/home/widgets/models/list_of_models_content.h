#pragma once

#include "data/models/open_router_model_model.h"

#include "shared/utils/debauncer.h"

#include <QWidget>

#include <memory>

class ListOfModelsCubit;
class ModelListView;
class OutputModalityFilterBar;
class QStackedWidget;
class ZunoTextField;
struct ListOfModelsState;

/// The catalogue sheet's body: the kind filter bar, the search field and the rows of the catalogue
/// state's filtered models, or the empty-filter state with "Clear Filters" when the filters leave none.
class ListOfModelsContent : public QWidget {
    Q_OBJECT

public:
    /// `parent` must lie in a localization scope: the texts are read at construction.
    ListOfModelsContent(std::shared_ptr<ListOfModelsCubit> cubit, Clock& clock, QWidget* parent);

Q_SIGNALS:
    /// A row was tapped.
    void modelChosen(const OpenRouterModelModel& model);

private:
    void render(const ListOfModelsState& state);

    std::shared_ptr<ListOfModelsCubit> m_cubit;
    Debauncer m_searchDebauncer;
    OutputModalityFilterBar* m_filterBar;
    ZunoTextField* m_searchField;
    QStackedWidget* m_body;
    ModelListView* m_list;
    QWidget* m_emptyFilterState;
};
