/*
 * Presents the catalogue as a sheet and returns the chosen model to the caller of pick. The page
 * follows the HomeCubit's state between a spinner and an error view until there are models, then
 * builds a ListOfModelsCubit and a ListOfModelsContent from a snapshot of the lists and stops
 * following. From then on the two cubits are linked only by favourites, whose changes make the
 * home cubit refresh its own. A chosen row goes through Sheets::finish as a QVariant, which pick
 * unpacks.
 */
#include "features/home/widgets/models/list_of_models_page.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/list_of_models_content.h"

#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The handle's top and height serve both the layout's top margin and paintEvent; the two must
// agree, or the content would run into the handle.
constexpr int kCatalogueHandleWidth = 40;
constexpr int kCatalogueHandleHeight = 4;
constexpr int kCatalogueHandleTop = 8;
constexpr int kCatalogueSheetPadding = 16;

}  // namespace

ListOfModelsPage::Lists ListOfModelsPage::chatLists(const HomeState& state) {
    return {state.filteredModels(), state.favoriteModels};
}

ListOfModelsPage::Lists ListOfModelsPage::recipeLists(const HomeState& state) {
    // An unset list and an empty one are treated alike: both fall through to the chat lists.
    if (state.cachedImageModels && !state.cachedImageModels->isEmpty()) {
        return {*state.cachedImageModels, state.favoriteModels};
    }
    return chatLists(state);
}

ListOfModelsPage::ListOfModelsPage(std::shared_ptr<HomeCubit> home, ListsOf listsOf, ServiceLocator& locator,
                                   Clock& clock, QWidget* parent)
    : ZunoWidget(parent),
      m_home(std::move(home)),
      m_listsOf(std::move(listsOf)),
      m_locator(locator),
      m_clock(clock),
      m_area(new QStackedWidget(this)),
      m_loading(new QWidget(m_area)),
      m_error(new QWidget(m_area)),
      m_catalogue(new QWidget(m_area)) {
    setObjectName(QStringLiteral("listOfModelsPage"));
    auto* layout = new QVBoxLayout(this);
    // The handle is painted and not a child widget, so the layout has to leave room for it: 8 + 4
    // + 16 = 28 pixels on top, 16 of them below the handle.
    layout->setContentsMargins(kCatalogueSheetPadding, kCatalogueHandleTop + kCatalogueHandleHeight + 16,
                               kCatalogueSheetPadding, kCatalogueSheetPadding);
    layout->addWidget(m_area);

    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("catalogueLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto* errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(0, 16, 0, 0);
    errorLayout->setSpacing(16);
    // Kept so that followHome can insert the message above the button later.
    m_errorLayout = errorLayout;
    ZunoButton::Options retry;
    retry.text = QStringLiteral("Retry");
    // The outcome is not handled here: it comes back as a state change through followHome.
    retry.onPressed = [this] { m_home->getProvidersAndModels(); };
    auto* retryButton = new ZunoButton(std::move(retry), m_error);
    retryButton->setObjectName(QStringLiteral("catalogueRetry"));
    errorLayout->addWidget(retryButton);
    errorLayout->addStretch();

    m_catalogueLayout = new QVBoxLayout(m_catalogue);
    m_catalogueLayout->setContentsMargins(0, 0, 0, 0);
    m_area->addWidget(m_loading);
    m_area->addWidget(m_error);
    m_area->addWidget(m_catalogue);

    // Models already at hand are shown whatever the status is. With five models and a reload under
    // way the page opens on the catalogue, while followHome would show the spinner for the same
    // state.
    const Lists lists = m_listsOf(m_home->state());
    if (!lists.models.isEmpty()) {
        showCatalogue(lists);
    } else {
        followHome(m_home->state());
    }
    connect(m_home.get(), &HomeCubit::stateChanged, this, [this] { followHome(m_home->state()); });
}

// The content holds a reference to the cubit too and, as a child widget, is destroyed only after
// this body, in QWidget's destructor. Releasing m_cubit alone would therefore not end the cubit at
// this point, so it is closed explicitly.
ListOfModelsPage::~ListOfModelsPage() {
    if (m_cubit) {
        m_cubit->close();
    }
}

// The coroutine holds `locator` and `clock` by reference, so both must outlive the sheet.
QCoro::Task<std::optional<OpenRouterModelModel>> ListOfModelsPage::pick(QWidget* context,
                                                                        std::shared_ptr<HomeCubit> home,
                                                                        ListsOf listsOf,
                                                                        ServiceLocator& locator,
                                                                        Clock& clock) {
    if (context == nullptr) {
        co_return std::nullopt;
    }
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("listOfModelsSheet");
    options.transparent = true;
    auto* page = new ListOfModelsPage(std::move(home), std::move(listsOf), locator, clock, context);
    QCoro::Task<QVariant> showing = Sheets::show(context, page, std::move(options));
    const QVariant result = co_await showing;
    // A result that holds no model, as after a dismissal, becomes nullopt.
    if (!result.canConvert<OpenRouterModelModel>()) {
        co_return std::nullopt;
    }
    co_return result.value<OpenRouterModelModel>();
}

// Loading shows the spinner, success with models the catalogue, and everything else the error
// view. That includes a success with an empty list: with no error text it reads "Failed to load AI
// models".
void ListOfModelsPage::followHome(const HomeState& state) {
    // Once the catalogue shows, the sheet keeps the lists it started with.
    if (m_content != nullptr) {
        return;
    }
    if (state.status == ZunoStatus::loading) {
        showView(View::loading);
        return;
    }
    const Lists lists = m_listsOf(state);
    if (state.status == ZunoStatus::success && !lists.models.isEmpty()) {
        showCatalogue(lists);
        return;
    }
    const QString failure = state.error.isEmpty() ? QString::fromLatin1(kDefaultLoadError) : state.error;
    // The message widget is replaced only when its text changes, so repeated state changes with
    // the same failure leave it in place.
    if (m_errorMessage == nullptr || m_errorMessage->shownMessage() != failure) {
        // Deleting null does nothing on the first failure. Later, the deleted widget also leaves
        // the layout, so index 0 is again the place above the button.
        delete m_errorMessage;
        m_errorMessage = new EmptyStateWidget(failure, 24, true, m_error);
        m_errorMessage->setObjectName(QStringLiteral("catalogueLoadError"));
        m_errorMessage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_errorLayout->insertWidget(0, m_errorMessage);
    }
    showView(View::error);
}

// Runs at most once per page: the constructor calls it before following the engine, and followHome
// returns early once m_content is set.
void ListOfModelsPage::showCatalogue(const Lists& lists) {
    // The favourites come first here, the reverse of the order in Lists; both have the same type,
    // so a swap would compile.
    m_cubit = std::make_shared<ListOfModelsCubit>(
        m_locator, ListOfModelsState::initial(lists.favoriteModels, lists.models));
    // The lambda is mutable because it remembers the last status and favourites between calls,
    // starting from the cubit's initial state. For the statuses error, error, loading, error it
    // shows a message at the first and the last.
    connect(
        m_cubit.get(), &ListOfModelsCubit::stateChanged, this,
        [this, previous = m_cubit->state().status, favorites = m_cubit->state().favoriteModels]() mutable {
            const ListOfModelsState& state = m_cubit->state();
            // The failure shows once, when it happens, not again with every search after it.
            if (state.status == ZunoStatus::error && previous != ZunoStatus::error && state.errorMessage) {
                GlobalMessageService::show(MessageType::error, *state.errorMessage);
            }
            previous = state.status;
            // The chat's pickers and the sheets opened later show a change of favourites at once.
            if (state.favoriteModels != favorites) {
                favorites = state.favoriteModels;
                // The home cubit's own state change then reaches followHome, which ignores it
                // because the catalogue is showing.
                m_home->refreshFavorites();
            }
        });
    m_content = new ListOfModelsContent(m_cubit, m_locator, m_clock, m_catalogue);
    m_catalogueLayout->addWidget(m_content);
    connect(m_content, &ListOfModelsContent::modelChosen, this,
            [this](const OpenRouterModelModel& model) { Sheets::finish(this, QVariant::fromValue(model)); });
    showView(View::catalogue);
}

// Keeps m_view and the visible page in step; switching m_area directly would leave view() out of
// date.
void ListOfModelsPage::showView(View view) {
    m_view = view;
    m_area->setCurrentWidget(view == View::loading ? m_loading : view == View::error ? m_error : m_catalogue);
}

QSize ListOfModelsPage::sizeHint() const {
    return {ZunoWidget::sizeHint().width(), QWIDGETSIZE_MAX};
}

void ListOfModelsPage::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels. The bottom edge is pushed
    // 16 down so that the lower corners are clipped: at a height of 600 the panel ends at 616 and
    // its curves start at 600, leaving straight sides in view.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, kRadius);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surface);
    painter.drawRoundedRect(panel, kRadius, kRadius);
    QColor handle = scheme.onSurfaceVariant;
    handle.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    // At a width of 400 the handle starts at (400 - 40) / 2 = 180 and ends at 220. The corner
    // radius of 2, half its height, rounds the ends fully.
    painter.drawRoundedRect(QRectF((width() - kCatalogueHandleWidth) / 2.0, kCatalogueHandleTop,
                                   kCatalogueHandleWidth, kCatalogueHandleHeight),
                            kCatalogueHandleHeight / 2.0, kCatalogueHandleHeight / 2.0);
}
