#pragma once

#include "data/models/open_router_model_model.h"

#include "core/di/service_locator.h"
#include "platform/time/clock.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class EmptyStateWidget;
class HomeCubit;
class ListOfModelsCubit;
class ListOfModelsContent;
class QStackedWidget;
class QVBoxLayout;
struct HomeState;

/// The model catalogue sheet: a rounded panel with a drag handle over the catalogue body, which it gives
/// a catalogue state of its own. The body shows once the chat engine has models; until then a spinner
/// while the engine loads them, and after a failed load its failure with "Retry". A tapped row closes
/// the sheet with its model.
class ListOfModelsPage : public ZunoWidget {
    Q_OBJECT

public:
    /// The catalogue the sheet lists and the favourites among it.
    struct Lists {
        QList<OpenRouterModelModel> models;
        QList<OpenRouterModelModel> favoriteModels;
    };
    using ListsOf = std::function<Lists(const HomeState&)>;
    enum class View { loading, error, catalogue };

    static constexpr double kRadius = 16;
    /// The failure shown when the engine gives no text of its own.
    static constexpr char kDefaultLoadError[] = "Failed to load AI models";

    /// The chat screen's lists: the engine's favourites-first models and its favourites.
    static Lists chatLists(const HomeState& state);
    /// The recipe fill screen's: the image models when there are some, else the chat screen's.
    static Lists recipeLists(const HomeState& state);

    /// Lists what `listsOf` takes from the state of the engine `home` (not null); the favourites store and
    /// the logo search service come from `locator`. `parent` must lie in a localization scope.
    ListOfModelsPage(std::shared_ptr<HomeCubit> home, ListsOf listsOf, ServiceLocator& locator, Clock& clock,
                     QWidget* parent);
    ~ListOfModelsPage() override;

    /// Shows the sheet over the window of `context` (through Sheets); the tapped model, or none when the
    /// sheet was dismissed.
    static QCoro::Task<std::optional<OpenRouterModelModel>> pick(QWidget* context,
                                                                 std::shared_ptr<HomeCubit> home,
                                                                 ListsOf listsOf,
                                                                 ServiceLocator& locator = serviceLocator(),
                                                                 Clock& clock = Clock::system());

    View view() const { return m_view; }
    /// The failure the error view shows, null before the first failure.
    EmptyStateWidget* errorMessage() const { return m_errorMessage; }
    /// The catalogue body, null until the engine has models.
    ListOfModelsContent* content() const { return m_content; }
    const std::shared_ptr<ListOfModelsCubit>& cubit() const { return m_cubit; }

    /// As tall as the sheet lets it be, whatever the view shows.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followHome(const HomeState& state);
    void showCatalogue(const Lists& lists);
    void showView(View view);

    std::shared_ptr<HomeCubit> m_home;
    ListsOf m_listsOf;
    ServiceLocator& m_locator;
    Clock& m_clock;
    View m_view = View::loading;
    QStackedWidget* m_area;
    QWidget* m_loading;
    QWidget* m_error;
    QVBoxLayout* m_errorLayout;
    EmptyStateWidget* m_errorMessage = nullptr;
    QWidget* m_catalogue;
    QVBoxLayout* m_catalogueLayout;
    std::shared_ptr<ListOfModelsCubit> m_cubit;
    ListOfModelsContent* m_content = nullptr;
};
