#pragma once

#include "data/models/open_router_model_model.h"

#include "core/di/service_locator.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class Clock;
class HomeCubit;
class QLabel;
class ZunoButton;

/// Where the user picks the two models of a side-by-side comparison: two cards that each open the model
/// picker, and "Start Side By Side", enabled once the cards hold two different models. Only the start
/// hands the models to the engine; closing the dialog otherwise leaves it untouched.
class SideBySideModelSelector : public ZunoWidget {
    Q_OBJECT

public:
    enum class Slot { a, b };

    static constexpr int kMargin = 16;
    static constexpr int kMinHeight = 260;
    static constexpr double kMaxHeightFraction = 0.85;
    static constexpr int kCardMinHeight = 150;
    /// The dialog's answer when the comparison started.
    static constexpr char kStartAnswer[] = "start";

    /// `parent` must lie in a localization scope: the texts are read at construction.
    SideBySideModelSelector(std::shared_ptr<HomeCubit> cubit, Clock& clock, QWidget* parent,
                            ServiceLocator& locator = serviceLocator());

    /// Shows a new selector in the adaptive dialog container over the window of `context`, through Dialogs.
    /// After a start, shows the voting explanation the first time. Completes when all of that is over.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> cubit, Clock& clock,
                              ServiceLocator& locator = serviceLocator());

    const std::optional<OpenRouterModelModel>& chosen(Slot slot) const;
    /// Both models chosen, with different ids.
    bool canStartComparison() const;

    /// Opens the model picker for `slot`; a picked model fills it (and empties the other card when that
    /// holds the same model), a dismissed picker changes nothing.
    QCoro::Task<> selectModel(Slot slot);
    /// Hands both models to the engine and closes the dialog; nothing without two different models.
    void startComparison();

Q_SIGNALS:
    /// The comparison started; the dialog closes.
    void started();

protected:
    void applyTheme() override;

private:
    void render();

    std::shared_ptr<HomeCubit> m_cubit;
    Clock& m_clock;
    ServiceLocator& m_locator;
    std::optional<OpenRouterModelModel> m_modelA;
    std::optional<OpenRouterModelModel> m_modelB;
    QLabel* m_instructions = nullptr;
    QWidget* m_cardA = nullptr;
    QWidget* m_cardB = nullptr;
    ZunoButton* m_start = nullptr;
};
