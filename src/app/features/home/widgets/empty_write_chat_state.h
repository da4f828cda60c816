#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class ContextCubit;
class HomeCubit;
class PersonaCubit;
class PersonaPressTarget;
class QGridLayout;
class QHBoxLayout;
class ElidedLabel;
class QLabel;
class QScrollArea;
class ZunoButton;
struct PersonaState;

/// What an empty Write chat shows: the persona to write as (a strip of cards with a "New Persona" tile,
/// or a button to create the first one) and the writing tools. It follows `PersonaState`.
class EmptyWriteChatState : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kStripHeight = 100;
    static constexpr int kCardWidth = 140;
    static constexpr int kToolCardAspect10 = 45;  // cells 4.5 times as wide as high

    EmptyWriteChatState(std::shared_ptr<HomeCubit> home, std::shared_ptr<PersonaCubit> personas,
                        std::shared_ptr<ContextCubit> contexts, QWidget* parent = nullptr);

    void render(const PersonaState& state);

    QWidget* addTile() const { return m_addTile; }
    const QList<PersonaPressTarget*>& personaCards() const { return m_cards; }
    ZunoButton* createFirstPersonaButton() const { return m_createFirst; }
    /// The writing tools in grid order.
    const QList<QWidget*>& toolCards() const { return m_tools; }

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolGrid();
    void layOutToolGrid();
    void openAddDialog();
    /// Humanize writes as the selected persona; without one it says so and opens nothing.
    void openHumanizeDialog();

    std::shared_ptr<HomeCubit> m_home;
    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_personaHeading = nullptr;
    QLabel* m_toolsHeading = nullptr;
    QScrollArea* m_strip = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QWidget* m_addTile = nullptr;
    QWidget* m_addTileGlow = nullptr;
    QList<PersonaPressTarget*> m_cards;
    QWidget* m_emptyPersonas = nullptr;
    ZunoButton* m_createFirst = nullptr;
    QGridLayout* m_toolGrid = nullptr;
    QList<QWidget*> m_tools;
};
