/*
 * Shows the model catalogue with search, kind filters and favourites on top of a
 * ListOfModelsCubit. The search field, the filter bar and the empty-filter state send their
 * requests to the cubit, whose stateChanged signal leads back to render, which refills the rows
 * and picks one of the three pages of m_body. Favourites take a longer way: toggleFavorite writes
 * to the store first, then asks the cubit to refresh. The search is debounced, so the field's text
 * can run ahead of the cubit's query.
 */
#include "features/home/widgets/models/list_of_models_content.h"

#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/empty_filter_state.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_row_actions.h"
#include "features/home/widgets/models/model_row_swipe.h"
#include "features/home/widgets/models/output_modality_filter_bar.h"
#include "features/home/widgets/models/remote_logo_cache.h"

#include "data/local/favorites_storage_service.h"
#include "data/services/logo/logo_finder_service.h"

#include "l10n/app_localizations.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The catalogue sheet's swipe pane is a quarter of the row.
constexpr double kCatalogueSwipePaneFraction = 0.25;

}  // namespace

// Members are initialised in the order the class declares them, so m_body must stay ahead of its
// pages and m_list ahead of m_swipe. m_searchField gets its value only in the body, so nothing may
// call render before that.
ListOfModelsContent::ListOfModelsContent(std::shared_ptr<ListOfModelsCubit> cubit, ServiceLocator& locator,
                                         Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_locator(locator),
      m_searchDebauncer(clock),
      m_filterBar(new OutputModalityFilterBar(this)),
      m_body(new QStackedWidget(this)),
      m_list(new ModelListView(m_body)),
      m_emptyFilterState(new EmptyFilterState([this] { m_cubit->clearModalityFilters(); }, m_body)),
      m_swipe(new ModelRowSwipe(m_list, kCatalogueSwipePaneFraction,
                                [this](int row) { return rowActions(row); })) {
    setObjectName(QStringLiteral("listOfModelsContent"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_filterBar);
    // The signal's flag is ignored: the cubit toggles the kind itself, and render sets the bar's
    // selection from the state.
    connect(m_filterBar, &OutputModalityFilterBar::filterChanged, this,
            [this](OutputModality kind, bool) { m_cubit->toggleModalityFilter(kind); });

    ZunoTextField::Options search;
    search.hintText = texts.searchModels();
    // The text is captured by copy, so a delayed search uses what was typed when it was queued.
    search.onChanged = [this](const QString& text) {
        m_searchDebauncer.debounce([this, text] { m_cubit->updateSearchQuery(text); });
    };
    search.prefixBuilder = [this](bool) {
        ZunoSVGIcon::Options glyph;
        glyph.size = 18;
        glyph.glyph = ZunoGlyph::search;
        glyph.color = ZunoContextExtension::colorScheme(this).onSurfaceVariant;
        return new ZunoSVGIcon(std::move(glyph));
    };
    // The builder reads the m_searchHasText flag and not the field, because m_searchField is not
    // yet assigned while the field's constructor runs. A button built later also starts with the
    // right visibility.
    search.suffixBuilder = [this](bool) {
        ZunoIconButton::Options clear;
        clear.icon = ZunoGlyph::close;
        clear.iconSize = 16;
        clear.padded = false;
        clear.onPressed = [this] { clearSearch(); };
        m_clearSearch = new ZunoIconButton(std::move(clear));
        m_clearSearch->setObjectName(QStringLiteral("modelSearchClear"));
        m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
        m_clearSearch->setVisible(m_searchHasText);
        return m_clearSearch.data();
    };
    m_searchField = new ZunoTextField(std::move(search), nullptr, this);
    m_searchField->setObjectName(QStringLiteral("modelSearchField"));
    layout->addWidget(m_searchField);

    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyFilterState);
    // The blank third page has no member of its own: render selects it as index 2, so the order of
    // these three calls matters.
    m_body->addWidget(new QWidget(m_body));
    layout->addWidget(m_body, 1);
    connect(m_list, &ModelListView::rowChosen, this,
            [this](int row) { Q_EMIT modelChosen(m_list->rows()->modelAt(row)); });
    // The returned task is not awaited; a QCoro task starts at once and runs on after its handle
    // is dropped.
    connect(m_swipe, &ModelRowSwipe::triggered, this, [this](int row, const QString& actionId) {
        if (actionId == QLatin1String(ModelRowActions::kFavoriteActionId)) {
            toggleFavorite(row);
        }
    });

    // The logo service is optional: without it m_logos stays null and the rows get no logo cache.
    if (m_locator.isRegistered<LogoFinderService>()) {
        m_logos = new RemoteLogoCache(RemoteLogoCache::finderSearch(m_locator.get<LogoFinderService>()),
                                      NetworkImageLoader::shared(), this);
        m_list->rows()->setLogoCache(m_logos, &ModelListModel::providerOf);
    }

    // Compares the parts of the state that the view depends on with those last drawn. If render
    // comes to depend on another field, that field must be compared here too, or its change would
    // not be drawn.
    connect(m_cubit.get(), &ListOfModelsCubit::stateChanged, this, [this] {
        const ListOfModelsState& state = m_cubit->state();
        // A change of status alone, such as the loading step of a favourites refresh, shows nothing new.
        if (m_rendered && m_rendered->models == state.models &&
            m_rendered->favoriteModels == state.favoriteModels &&
            m_rendered->selectedModalityFilters == state.selectedModalityFilters &&
            m_rendered->searchQuery == state.searchQuery) {
            return;
        }
        render(state);
    });
    // The signal reports later changes only, so the state the cubit already holds is drawn here,
    // once the field and all pages exist.
    render(m_cubit->state());
}

void ListOfModelsContent::render(const ListOfModelsState& state) {
    m_rendered = state;
    // Taken from the field and not from state.searchQuery, which lags behind while a debounced
    // search is pending.
    m_searchHasText = !m_searchField->text().isEmpty();
    // Null until the suffix builder has run, and again once that button is destroyed.
    if (m_clearSearch) {
        m_clearSearch->setVisible(m_searchHasText);
    }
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
        // Filters take precedence over the search: with one filter and a query that together match
        // nothing, this page shows and offers to clear the filter.
        m_body->setCurrentWidget(m_emptyFilterState);
    } else {
        m_body->setCurrentIndex(2);
    }
}

// The order matters: emptying the field can queue a search through onChanged, so the cancel has to
// follow setText.
void ListOfModelsContent::clearSearch() {
    m_searchField->setText(QString());
    // The emptied field's own pending search is dropped too: the clear takes effect at once.
    m_searchDebauncer.cancel();
    m_cubit->updateSearchQuery(QString());
    // Drawn directly because the signal may bring no redraw. If text was typed but its search had
    // not run yet, the query was empty before and after, the stateChanged handler finds nothing
    // new, and the clear button would stay visible.
    render(m_cubit->state());
    m_searchField->editor()->clearFocus();
}

// Called back by m_swipe with a row, so the action reflects the favourite mark the row has at that
// moment.
QList<ModelRowAction> ListOfModelsContent::rowActions(int row) const {
    return {ModelRowActions::favorite(m_list->rows()->isFavorite(row), this)};
}

// Whatever depends on the row or the widget is read before the first co_await. During the wait the
// rows may be rebuilt, so that the index means another model, or the widget may be destroyed.
QCoro::Task<> ListOfModelsContent::toggleFavorite(int row) {
    QPointer self(this);
    const QString id = m_list->rows()->modelAt(row).id.value_or(QString());
    const bool wasFavorite = m_list->rows()->isFavorite(row);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString added = texts.favoritesAdded();
    const QString removed = texts.favoritesRemoved();
    const QString failed = texts.favoritesUpdateFailed();
    bool stored = false;
    try {
        // The local shared_ptr keeps the store alive across the wait. The lookup sits inside the
        // try, so an exception from it counts as a failed update too.
        const std::shared_ptr<FavoritesStorageService> favorites = m_locator.get<FavoritesStorageService>();
        if (wasFavorite) {
            co_await favorites->removeFavorite(id);
        } else {
            co_await favorites->saveFavorite(id);
        }
        stored = true;
    } catch (...) {
        // The store has logged the failure.
    }
    if (!stored) {
        GlobalMessageService::show(MessageType::error, failed);
        co_return;
    }
    // The message uses the mark from before the change and local copies of the texts, so it can be
    // shown even if the widget is gone.
    GlobalMessageService::show(MessageType::success, wasFavorite ? removed : added);
    // The refresh is the one step after the wait that needs the widget.
    if (self) {
        self->m_cubit->refreshFavorites();
    }
}
