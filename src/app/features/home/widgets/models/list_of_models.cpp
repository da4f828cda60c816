/*
 * Shows the engine's models as a picker and turns input into calls on the shared HomeCubit.
 * Typing, filter chips, the banner's dismiss button and Retry go to the cubit; its stateChanged
 * signal comes back through onState, which raises toasts and has render choose the body page and
 * refill the rows. m_shown holds the models in row order, so a row number from a tap or swipe
 * indexes straight into it. Favourite changes go to storage first and reach the rows through
 * refreshFavorites. Banner, filter bar and body must exist before the first onState, because
 * render touches them.
 */
#include "features/home/widgets/models/list_of_models.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/list_of_models_state.h"
#include "features/home/widgets/models/empty_filter_state.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_peek_preview.h"
#include "features/home/widgets/models/model_row_actions.h"
#include "features/home/widgets/models/model_row_swipe.h"
#include "features/home/widgets/models/output_modality_filter_bar.h"
#include "features/home/widgets/models/remote_logo_cache.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/local/favorites_storage_service.h"
#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_asset_table.h"
#include "data/services/logo/logo_fuzzy_matcher_service.h"
#include "l10n/app_localizations.h"
#include "platform/config/app_config.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/services/overlay_host.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/logo_loading_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPickerPadding = 16;
// Shared by the icon, the field's right padding and placeClearButton. The padding of 12 + 18 + 8 =
// 38 stops the typed text 8 pixels before the icon.
constexpr int kPickerClearSize = 18;

}  // namespace

ListOfModels::ListOfModels(std::shared_ptr<HomeCubit> cubit, Clock& clock, QWidget* parent,
                           ServiceLocator& locator, UrlLauncher* launcher)
    : ZunoWidget(parent),
      m_cubit(std::move(cubit)),
      m_locator(locator),
      m_launcher(launcher != nullptr ? launcher : &UrlLauncher::platformDefault()),
      m_searchDebauncer(clock) {
    setObjectName(QStringLiteral("listOfModels"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* column = new QVBoxLayout(this);
    // Room for the drag handle above the list area.
    column->setContentsMargins(kPickerPadding, 12 + kHandleHeight + 12, kPickerPadding, 0);
    column->setSpacing(8);

    buildBanner();
    column->addWidget(m_banner);

    m_filterBar = new OutputModalityFilterBar(this);
    // The new on/off value is ignored because the engine toggles its own set; render then hands
    // that set back to the bar, so the chips follow the engine.
    connect(m_filterBar, &OutputModalityFilterBar::filterChanged, this,
            [this](OutputModality kind, bool) { m_cubit->toggleModalityFilter(kind); });
    column->addWidget(m_filterBar);

    ZunoTextField::Options search;
    // The engine keeps the search text between openings, so the field shows what the rows are narrowed by.
    search.text = m_cubit->state().searchQuery;
    search.hintText = texts.searchModels();
    search.onChanged = [this](const QString& text) {
        // The button follows the text at once, while the engine hears of it after the debounce.
        // The text is captured by value because the call runs later.
        m_clearButton->setVisible(!text.isEmpty());
        m_searchDebauncer.debounce([this, text] { m_cubit->updateSearchQuery(text); });
    };
    search.prefixBuilder = [this](bool) -> QWidget* {
        ZunoSVGIcon::Options glyph;
        glyph.size = 18;
        glyph.glyph = ZunoGlyph::search;
        glyph.color = ZunoContextExtension::colorScheme(this).onSurfaceVariant;
        return new ZunoSVGIcon(glyph);
    };
    search.contentPadding = QMargins(12, 8, 12 + kPickerClearSize + 8, 8);
    m_searchField = new ZunoTextField(std::move(search), nullptr, this);
    m_searchField->setObjectName(QStringLiteral("pickerSearchField"));
    ZunoSVGIcon::Options clear;
    clear.size = kPickerClearSize;
    clear.glyph = ZunoGlyph::closeFilled;
    clear.cursor = Qt::PointingHandCursor;
    clear.onTap = [this] { clearSearch(); };
    m_clearButton = new ZunoSVGIcon(clear, m_searchField);
    m_clearButton->setObjectName(QStringLiteral("pickerSearchClear"));
    m_clearButton->setAccessibleName(QStringLiteral("Clear search"));
    m_clearButton->setVisible(!m_cubit->state().searchQuery.isEmpty());
    // The clear button is a child of the field but in no layout, so it is placed by hand from the
    // field's resize and show events. The filter goes on after the button exists, since placing it
    // dereferences the button.
    m_searchField->installEventFilter(this);
    column->addWidget(m_searchField);

    buildBody();
    column->addWidget(m_body, 1);

    connect(m_cubit.get(), &HomeCubit::stateChanged, this, [this] { onState(); });
    // Draws the state the cubit already holds, as the signal reports later changes alone. This
    // first pass raises no toast because m_rendered is still false.
    onState();
}

// The pointer is a QPointer, so it reads null if the preview has already been destroyed and the
// delete does nothing.
ListOfModels::~ListOfModels() {
    // The preview lies over the window, outside this widget; it goes with the picker.
    delete m_preview.data();
}

ModelPeekPreview* ListOfModels::peekPreview() const {
    return m_preview.data();
}

void ListOfModels::buildBanner() {
    const AppLocalizations& texts = AppLocalizations::of(parentWidget());
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("modelsBanner"));
    auto* layout = new QVBoxLayout(m_banner);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->setSpacing(6);
    m_bannerText = new QLabel(texts.modelsBannerMessage(), m_banner);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setObjectName(QStringLiteral("modelsBannerMessage"));
    m_bannerText->setWordWrap(true);
    layout->addWidget(m_bannerText);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    const auto textButton = [this](const QString& name, const QString& text,
                                   std::function<void()> onPressed) {
        ZunoButton::Options options;
        options.text = text;
        options.style = ZunoButtonStyle::outlined;
        options.height = 34;
        options.padding = QMargins(14, 0, 14, 0);
        options.onPressed = std::move(onPressed);
        auto* button = new ZunoButton(std::move(options), m_banner);
        button->setObjectName(name);
        return button;
    };
    actions->addWidget(textButton(QStringLiteral("modelsBannerDismiss"), texts.dismiss(),
                                  [this] { m_cubit->dismissModelsBanner(); }));
    const QString comparisonUrl = AppConfig::current().modelsComparisonUrl();
    // Without a configured address the banner keeps just its dismiss button.
    if (!comparisonUrl.isEmpty()) {
        actions->addWidget(
            textButton(QStringLiteral("modelsBannerLearnMore"), texts.learnMore(), [this, comparisonUrl] {
                // The coroutine lambda captures nothing and takes its data as parameters, which
                // are copied into the coroutine frame. Captures would live in the temporary lambda
                // object, which is gone once the call expression ends, while the coroutine may
                // still be suspended.
                detach([](QString address, UrlLauncher* launcher) -> QCoro::Task<> {
                    if (!co_await UrlUtils::launchURL(address, *launcher)) {
                        logWarning(QStringLiteral("The models comparison page could not be opened"));
                    }
                }(comparisonUrl, m_launcher));
            }));
    }
    layout->addLayout(actions);
    m_banner->installEventFilter(this);
}

// Builds the pages of the stack: list, empty filter result, blank, loading and failure. They all
// exist from the start, so render just switches the current one.
void ListOfModels::buildBody() {
    m_body = new QStackedWidget(this);
    m_list = new ModelListView(m_body);
    m_list->setObjectName(QStringLiteral("pickerListView"));
    m_list->rows()->setRowStyle(ModelListModel::RowStyle::picker);
    m_swipe = new ModelRowSwipe(m_list, kSwipePaneFraction, [this](int row) { return rowActions(row); });
    connect(m_list, &ModelListView::rowChosen, this,
            [this](int row) { Q_EMIT modelChosen(m_shown.at(row)); });
    connect(m_swipe, &ModelRowSwipe::triggered, this, [this](int row, const QString& actionId) {
        if (actionId == QLatin1String(ModelRowActions::kInfoActionId)) {
            showPeekPreview(row);
        } else if (actionId == QLatin1String(ModelRowActions::kFavoriteActionId)) {
            detach(toggleFavorite(row));
        }
    });
    // Remote logos are optional: without the registered service, the list is given no logo cache.
    if (m_locator.isRegistered<IsolateLogoService>()) {
        const std::shared_ptr<IsolateLogoService> search = m_locator.get<IsolateLogoService>();
        // The lambda holds a shared_ptr to the service, so the service lives at least as long as
        // the cache's search function.
        m_logos = new RemoteLogoCache(
            [search](QString provider) { return search->searchLogos(std::move(provider)); },
            NetworkImageLoader::shared(), this);
        m_list->rows()->setLogoCache(
            m_logos, [this](const OpenRouterModelModel& model) { return remoteLogoKey(model); });
    }
    m_body->addWidget(m_list);

    m_emptyFilterState = new EmptyFilterState([this] { m_cubit->clearModalityFilters(); }, m_body);
    m_body->addWidget(m_emptyFilterState);

    m_blank = new QWidget(m_body);
    m_body->addWidget(m_blank);

    m_loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("pickerLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);

    m_failure = new QWidget(m_body);
    m_failure->setObjectName(QStringLiteral("pickerLoadFailure"));
    auto* failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setContentsMargins(0, 24, 0, 0);
    failureLayout->setSpacing(16);
    m_failureText = new QLabel(m_failure);
    // The label also shows error text from the state, so plain format keeps any markup in it from
    // being interpreted.
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setObjectName(QStringLiteral("pickerLoadError"));
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(m_failureText);
    ZunoButton::Options retry;
    retry.text = QStringLiteral("Retry");
    retry.height = 44;
    retry.onPressed = [this] { detach(m_cubit->getProvidersAndModels()); };
    auto* retryButton = new ZunoButton(std::move(retry), m_failure);
    retryButton->setObjectName(QStringLiteral("pickerRetry"));
    failureLayout->addWidget(retryButton, 0, Qt::AlignHCenter);
    failureLayout->addStretch();
    m_body->addWidget(m_failure);
}

QList<ModelRowAction> ListOfModels::rowActions(int row) const {
    // Built on demand, so the favourite action reflects the row's mark at the time of the call.
    return {ModelRowActions::info(this), ModelRowActions::favorite(m_list->rows()->isFavorite(row), this)};
}

QString ListOfModels::remoteLogoKey(const OpenRouterModelModel& model) {
    const QString provider = ModelListModel::providerOf(model);
    if (provider.isEmpty()) {
        return {};
    }
    // Matching runs once per provider and its result is kept, so many models from one provider
    // cost a single fuzzy match.
    auto known = m_localLogos.find(provider);
    if (known == m_localLogos.end()) {
        // Stays false if the matcher throws. The provider then counts as having no local logo, its
        // name is returned as the key, and that outcome is cached as well.
        bool local = false;
        try {
            local = LogoFuzzyMatcherService::findBestMatch(provider, LogoAssetTable::shared()).score >=
                    LogoFuzzyMatcherService::kMinimumScore;
        } catch (...) {
            logDebug(QStringLiteral("Local logo match failed: ") + exceptionText(std::current_exception()));
        }
        known = m_localLogos.insert(provider, local);
    }
    return *known ? QString() : provider;
}

void ListOfModels::onState() {
    const HomeState& state = m_cubit->state();
    // Compared with the last seen values because stateChanged also fires for other changes, such
    // as a new search text; without this an old error would be shown as a toast again on each of
    // them.
    const bool statusChanged = state.status != m_lastStatus || state.error != m_lastError;
    if (m_rendered && statusChanged) {
        if (state.status == ZunoStatus::propertySaved) {
            GlobalMessageService::show(MessageType::success, QStringLiteral("Success :)"));
        } else if (state.status == ZunoStatus::error && !state.error.isEmpty()) {
            GlobalMessageService::show(MessageType::error, state.error);
        }
    }
    m_lastStatus = state.status;
    m_lastError = state.error;
    render(state);
    // Set after render, which reads the flag to force the first filling of the rows even when the
    // model list is empty.
    m_rendered = true;
}

QList<OpenRouterModelModel> ListOfModels::modelsShownFor(const HomeState& state) {
    // The catalogue sheet's rule over a copy of the engine's list, whose own favourites-first list stays
    // whole for the catalogue sheet. Searching and filtering keep the order, so narrowing the mode's list
    // before putting the favourites first gives the engine's list narrowed, at less cost.
    ListOfModelsState narrowed = ListOfModelsState::initial(state.favoriteModels, state.modeModels());
    narrowed.selectedModalityFilters =
        QList<OutputModality>(state.selectedModalityFilters.begin(), state.selectedModalityFilters.end());
    narrowed.searchQuery = state.searchQuery;
    return narrowed.filteredModels();
}

void ListOfModels::render(const HomeState& state) {
    m_banner->setVisible(state.showModelsBanner);
    const QList<OutputModality> filters(state.selectedModalityFilters.begin(),
                                        state.selectedModalityFilters.end());
    m_filterBar->setSelectedFilters(filters);

    // Tests the mode's list before narrowing, which separates a catalogue with nothing in it from
    // a search or filter that matches nothing.
    const bool noModels = state.modeModels().isEmpty();
    QList<OpenRouterModelModel> shown = modelsShownFor(state);
    // Rows are laid out again only when they or their favourite marks change.
    if (shown != m_shown || state.favoriteModels != m_shownFavorites || !m_rendered) {
        m_shown = std::move(shown);
        m_shownFavorites = state.favoriteModels;
        QSet<QString> favoriteIds;
        for (const OpenRouterModelModel& favorite : state.favoriteModels) {
            // A favourite without an id goes in as an empty string.
            favoriteIds.insert(favorite.id.value_or(QString()));
        }
        m_list->rows()->setModels(m_shown, favoriteIds);
    }

    // The order of the cases matters. Loading wins even when models are present, and an empty list
    // that is still in its initial status shows the spinner, not a failure. An error with models
    // at hand keeps the list on screen, as the failure page needs noModels.
    if (state.status == ZunoStatus::loading || (noModels && state.status == ZunoStatus::initial)) {
        m_body->setCurrentWidget(m_loading);
    } else if (noModels) {
        m_failureText->setText(state.error.isEmpty() ? QStringLiteral("Failed to load AI models")
                                                     : state.error);
        m_body->setCurrentWidget(m_failure);
    } else if (!m_shown.isEmpty()) {
        // From here on models exist. An empty result shows the clear-filters page if any filter is
        // set, even when the search text also narrows the list; a search alone that matches
        // nothing leaves the blank page.
        m_body->setCurrentWidget(m_list);
    } else if (!filters.isEmpty()) {
        m_body->setCurrentWidget(m_emptyFilterState);
    } else {
        m_body->setCurrentWidget(m_blank);
    }
}

void ListOfModels::clearSearch() {
    // Must come before the cancel below: emptying the field can run its change handler, which
    // schedules another search.
    m_searchField->setText(QString());
    m_clearButton->hide();
    // The emptied field's own pending search is dropped too: the clear takes effect at once.
    m_searchDebauncer.cancel();
    m_cubit->updateSearchQuery(QString());
    if (QWidget* editor = m_searchField->editor()) {
        editor->clearFocus();
    }
}

void ListOfModels::showPeekPreview(int row) {
    // The row may come from a swipe or from a caller outside, so it is checked before it indexes
    // m_shown.
    if (row < 0 || row >= m_shown.size() || window() == nullptr) {
        return;
    }
    // visualRect gives viewport coordinates, and an invalid rectangle means there is no place to
    // open the preview from.
    const QRect rowRect = m_list->visualRect(m_list->rows()->index(row, 0));
    if (!rowRect.isValid() || !m_list->isVisible()) {
        return;
    }
    if (m_preview) {
        m_preview->close();
    }
    // Over the app's root, whose texts and theme the preview reads.
    QWidget* host = overlayHost(this);
    // Moves the row's top left corner into the host's coordinates and keeps its size. mapTo
    // requires the host to be an ancestor of the viewport.
    const QRect inWindow(m_list->viewport()->mapTo(host, rowRect.topLeft()), rowRect.size());
    // The builder captures the locator's address and not this widget, so it relies on the locator
    // alone staying alive.
    ServiceLocator* locator = &m_locator;
    const DetailModel::LogoBuilder logo = [locator](const OpenRouterModelModel& model,
                                                    QWidget* parent) -> QWidget* {
        return new LogoLoadingWidget(model.id.value_or(QString()), parent, *locator);
    };
    m_preview = new ModelPeekPreview(m_shown.at(row), inWindow, logo, host);
    m_preview->open();
}

// Everything used after a co_await is a local copy: the toast texts, the id and a shared_ptr to
// the cubit. The widget may be destroyed while the coroutine is suspended, so members are read
// before the first suspension.
QCoro::Task<> ListOfModels::toggleFavorite(int row) {
    if (row < 0 || row >= m_shown.size()) {
        co_return;
    }
    QPointer<ListOfModels> self(this);
    const QString id = m_shown.at(row).id.value_or(QString());
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString added = texts.favoritesAdded();
    const QString removed = texts.favoritesRemoved();
    const QString failed = texts.favoritesUpdateFailed();
    std::shared_ptr<HomeCubit> cubit = m_cubit;
    try {
        const std::shared_ptr<FavoritesStorageService> favorites = m_locator.get<FavoritesStorageService>();
        // Storage decides between adding and removing, not the mark on the row, so a row that is
        // out of date still toggles the stored value.
        if (favorites->isFavorite(id)) {
            co_await favorites->removeFavorite(id);
            GlobalMessageService::show(MessageType::success, removed);
        } else {
            co_await favorites->saveFavorite(id);
            GlobalMessageService::show(MessageType::success, added);
        }
    } catch (...) {
        logError(QStringLiteral("Updating favorites failed: ") + exceptionText(std::current_exception()));
        GlobalMessageService::show(MessageType::error, failed);
        // Leaves before the refresh, so after a failure the rows keep their marks.
        co_return;
    }
    // The rows follow the engine's favourites.
    cubit->refreshFavorites();
}

bool ListOfModels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_searchField && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeClearButton();
    }
    // Paints the banner's background from outside, without a subclass. The event is then passed
    // on, and the label and buttons are drawn on top as child widgets. The half pixel inset
    // centres the 1 pixel border on whole pixels so it stays sharp.
    if (watched == m_banner && event->type() == QEvent::Paint) {
        QPainter painter(m_banner);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        painter.setPen(QPen(withOpacity(scheme.primary, 0.35), 1));
        painter.setBrush(withOpacity(scheme.primaryContainer, 0.3));
        painter.drawRoundedRect(QRectF(m_banner->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    return ZunoWidget::eventFilter(watched, event);
}

void ListOfModels::placeClearButton() {
    // In a field of 300 by 40 the icon lands at x = 300 - 18 - 12 = 270 and y = (40 - 18) / 2 =
    // 11.
    m_clearButton->move(m_searchField->width() - kPickerClearSize - 12,
                        (m_searchField->height() - kPickerClearSize) / 2);
    m_clearButton->raise();
}

void ListOfModels::applyTheme() {
    // A theme change that arrives before buildBanner has made the label finds nothing to style.
    if (m_bannerText == nullptr) {
        return;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    m_bannerText->setFont(
        ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium.withWeight(700)));
    QPalette palette = m_bannerText->palette();
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    m_bannerText->setPalette(palette);
    m_failureText->setFont(
        ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium));
    // Reuses the banner's palette, so both texts share the onSurface colour.
    m_failureText->setPalette(palette);
    m_clearButton->setColor(scheme.onSurfaceVariant);
    update();
}

// The sheet's outline runs 20 pixels past the bottom edge. With a radius of 16 the lower curves
// begin 4 pixels below the widget, so its sides stay straight down to the edge.
void ListOfModels::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(scheme.outline, 0.2), 1));
    painter.setBrush(scheme.surface);
    // Rounded at the top; the bottom corners lie past the window's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, 20), 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(scheme.onSurfaceVariant, 0.4));
    // Centred across the width: at 400 pixels it starts at (400 - 40) / 2 = 180. Its top of 12 and
    // height of 4 must agree with the layout's top margin of 12 + 4 + 12 = 28, which leaves 12
    // pixels below the handle.
    painter.drawRoundedRect(QRectF((width() - kHandleWidth) / 2.0, 12, kHandleWidth, kHandleHeight), 2, 2);
}
