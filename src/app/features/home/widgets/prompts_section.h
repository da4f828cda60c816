#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class Clock;
class HomeCubit;
class QLabel;
class QScrollArea;
class UrlLauncher;
class ZunoButton;
class ZunoLoading;
struct HomeState;

/// The prompt library's strip on the Ask empty state: a spinner while the catalogue loads, nothing while
/// it is empty, else the "Prompts" heading with "View All Prompts" over cards of the first ten prompts.
/// A card opens the system-message editor with its prompt.
class PromptsSection : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kStripHeight = 120;
    static constexpr int kCardWidth = 200;
    static constexpr int kShownPrompts = 10;

    PromptsSection(std::shared_ptr<HomeCubit> home, Clock& clock, UrlLauncher* launcher = nullptr,
                   QWidget* parent = nullptr);

    /// The cards in catalogue order.
    const QList<QWidget*>& cards() const { return m_cards; }
    ZunoButton* viewAllButton() const { return m_viewAll; }

protected:
    void applyTheme() override;

private:
    void render(const HomeState& state);

    std::shared_ptr<HomeCubit> m_home;
    Clock& m_clock;
    UrlLauncher* m_launcher;
    ZunoLoading* m_loading = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_badge = nullptr;
    ZunoButton* m_viewAll = nullptr;
    QScrollArea* m_strip = nullptr;
    QList<QWidget*> m_cards;
    QList<qint64> m_shownIds;
};
