#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class Clock;
class HomeCubit;
class QAbstractButton;
class QLabel;
struct HomeState;

/// The "Quick Actions" sheet: the comparison modes, the enhancement and web-search switches, saved
/// snippets as context of the next prompt, and the system message. It keeps no settings of its own: every
/// switch shows and changes the engine's state.
class AIActionsBottomSheet : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMediaCardHeight = 120;
    static constexpr int kRowIconSize = 18;

    /// `context` is the view that opened the sheet: dialogs and navigation start from it. `clock` times the
    /// side-by-side selector's animations.
    AIActionsBottomSheet(std::shared_ptr<HomeCubit> cubit, QWidget* context, Clock& clock,
                         QWidget* parent = nullptr);

    /// Shows the sheet over the window of `context`; completes when it closes.
    static QCoro::Task<> show(QWidget* context, std::shared_ptr<HomeCubit> cubit, Clock& clock);

    /// Shows the saved-snippet selector; the chosen ids, or nothing when it was dismissed.
    QCoro::Task<std::optional<QStringList>> openSavedMessagesSelector();
    /// Opens the side-by-side model selector without waiting for it.
    void showSideBySideModelSelector();

protected:
    void applyTheme() override;

private:
    void render(const HomeState& state);
    void close();
    QCoro::Task<> toggleBattle();
    QCoro::Task<> chooseSavedMessages();
    void switchSystemMessage();

    std::shared_ptr<HomeCubit> m_cubit;
    QPointer<QWidget> m_context;
    Clock& m_clock;
    QWidget* m_cards = nullptr;
    QList<QWidget*> m_mediaCards;
    QLabel* m_battleLabel = nullptr;
    QAbstractButton* m_enhancement = nullptr;
    QWidget* m_webSearchRow = nullptr;
    QAbstractButton* m_webSearch = nullptr;
    QAbstractButton* m_savedMessages = nullptr;
    QAbstractButton* m_systemMessage = nullptr;
};
