#include "features/home/widgets/models/list_of_models_content.h"

#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/output_modality_filter_bar.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"

#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

ListOfModelsContent::ListOfModelsContent(std::shared_ptr<ListOfModelsCubit> cubit, Clock& clock,
                                         QWidget* parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_searchDebauncer(clock),
      m_filterBar(new OutputModalityFilterBar(this)),
      m_body(new QStackedWidget(this)),
      m_list(new ModelListView(m_body)),
      m_emptyFilterState(new QWidget(m_body)) {
    setObjectName(QStringLiteral("listOfModelsContent"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_filterBar);
    connect(m_filterBar, &OutputModalityFilterBar::filterChanged, this,
            [this](OutputModality kind, bool) { m_cubit->toggleModalityFilter(kind); });

    ZunoTextField::Options search;
    search.hintText = texts.searchModels();
    search.onChanged = [this](const QString& text) {
        m_searchDebauncer.debounce([this, text] { m_cubit->updateSearchQuery(text); });
    };
    m_searchField = new ZunoTextField(std::move(search), nullptr, this);
    m_searchField->setObjectName(QStringLiteral("modelSearchField"));
    layout->addWidget(m_searchField);

    auto* emptyLayout = new QVBoxLayout(m_emptyFilterState);
    emptyLayout->setContentsMargins(0, 16, 0, 0);
    emptyLayout->setSpacing(16);
    auto* emptyMessage = new EmptyStateWidget(texts.modelsNoMatch(), 24, true, m_emptyFilterState);
    emptyMessage->setObjectName(QStringLiteral("modelsNoMatch"));
    emptyMessage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    emptyLayout->addWidget(emptyMessage);
    ZunoButton::Options clear;
    clear.onPressed = [this] { m_cubit->clearModalityFilters(); };
    clear.text = texts.clearFilters();
    clear.icon = ZunoGlyph::close;
    clear.iconSize = 18;
    auto* clearFilters = new ZunoButton(std::move(clear), m_emptyFilterState);
    clearFilters->setObjectName(QStringLiteral("clearFiltersAction"));
    emptyLayout->addWidget(clearFilters);
    emptyLayout->addStretch();

    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyFilterState);
    m_body->addWidget(new QWidget(m_body));
    layout->addWidget(m_body, 1);
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT modelChosen(m_list->rows()->modelAt(index.row())); });

    connect(m_cubit.get(), &ListOfModelsCubit::stateChanged, this, [this] { render(m_cubit->state()); });
    render(m_cubit->state());
}

void ListOfModelsContent::render(const ListOfModelsState& state) {
    m_filterBar->setSelectedFilters(state.selectedModalityFilters);
    const QList<OpenRouterModelModel> shown = state.filteredModels();
    QSet<QString> favoriteIds;
    for (const OpenRouterModelModel& favorite : state.favoriteModels) {
        favoriteIds.insert(favorite.id.value_or(QString()));
    }
    m_list->rows()->setModels(shown, favoriteIds);
    // A search without hits and without filters leaves the area under the field empty.
    if (!shown.isEmpty()) {
        m_body->setCurrentWidget(m_list);
    } else if (!state.selectedModalityFilters.isEmpty()) {
        m_body->setCurrentWidget(m_emptyFilterState);
    } else {
        m_body->setCurrentIndex(2);
    }
}
