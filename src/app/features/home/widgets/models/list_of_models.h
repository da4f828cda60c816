#pragma once

#include "data/models/open_router_model_model.h"
#include "data/models/output_modality.h"

#include "core/di/service_locator.h"
#include "core/enums/zuno_status.h"
#include "shared/utils/debauncer.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>

struct ModelRowAction;

class HomeCubit;
class ModelListView;
class ModelPeekPreview;
class ModelRowSwipe;
class OutputModalityFilterBar;
class RemoteLogoCache;
class QLabel;
class QStackedWidget;
class UrlLauncher;
class ZunoButton;
class ZunoSVGIcon;
class ZunoTextField;
struct HomeState;

/// The side-by-side picker's list of the chat engine's models: the models banner, the kind filter bar and
/// the search field over the rows. The search text and filters live in the engine; the rows are the
/// engine's favourites-first list narrowed by them the way the catalogue sheet narrows its own. A row's
/// swipe pane shows its detail card as a peek preview or changes its favourite mark; a tap picks it.
class ListOfModels : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHandleWidth = 40;
    static constexpr int kHandleHeight = 4;
    static constexpr double kSwipePaneFraction = 0.5;

    /// `parent` must lie in a localization scope: the texts are read at construction.
    ListOfModels(std::shared_ptr<HomeCubit> cubit, Clock& clock, QWidget* parent,
                 ServiceLocator& locator = serviceLocator(), UrlLauncher* launcher = nullptr);
    ~ListOfModels() override;

    /// The engine's favourites-first list narrowed by its search text and filters, by the catalogue
    /// sheet's rule; the engine's own list stays whole.
    static QList<OpenRouterModelModel> modelsShownFor(const HomeState& state);

    /// The rows shown: the engine's list after search and filters.
    const QList<OpenRouterModelModel>& shownModels() const { return m_shown; }
    ModelListView* listView() const { return m_list; }
    ModelRowSwipe* rowSwipe() const { return m_swipe; }
    /// The open peek preview, or null.
    ModelPeekPreview* peekPreview() const;

    /// Shows the detail card of `row` over the window, closing an open preview first.
    void showPeekPreview(int row);
    /// Adds the model of `row` to the favourites or removes it, with a toast, then reloads the catalogue.
    QCoro::Task<> toggleFavorite(int row);

Q_SIGNALS:
    /// A row was tapped.
    void modelChosen(const OpenRouterModelModel& model);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBanner();
    void buildBody();
    QList<ModelRowAction> rowActions(int row) const;
    /// The key a row's remote logo is searched under: its provider when the app has no mark of its own
    /// for it, else none.
    QString remoteLogoKey(const OpenRouterModelModel& model);
    void onState();
    void render(const HomeState& state);
    void placeClearButton();
    void clearSearch();

    std::shared_ptr<HomeCubit> m_cubit;
    ServiceLocator& m_locator;
    UrlLauncher* m_launcher;
    Debauncer m_searchDebauncer;
    RemoteLogoCache* m_logos = nullptr;
    /// Whether the local matcher knows each provider asked so far.
    QHash<QString, bool> m_localLogos;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    OutputModalityFilterBar* m_filterBar = nullptr;
    ZunoTextField* m_searchField = nullptr;
    ZunoSVGIcon* m_clearButton = nullptr;
    QStackedWidget* m_body = nullptr;
    ModelListView* m_list = nullptr;
    ModelRowSwipe* m_swipe = nullptr;
    QWidget* m_emptyFilterState = nullptr;
    QWidget* m_blank = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;
    QList<OpenRouterModelModel> m_shown;
    QPointer<ModelPeekPreview> m_preview;
    bool m_rendered = false;
    ZunoStatus m_lastStatus = ZunoStatus::initial;
    QString m_lastError;
};
