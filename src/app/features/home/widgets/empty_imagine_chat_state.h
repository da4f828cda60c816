#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>

class QLabel;

/// What an empty Imagine chat shows: the introduction to image generation, the recipe button and the nine
/// image-editing shortcuts. The recipe flow and the shortcuts' pages are not part of the app yet, so their
/// controls are shown disabled; the featured posts of the community take no room until the feed exists.
class EmptyImagineChatState : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPictureHeight = 340;
    static constexpr int kCardMaxHeight = 550;

    explicit EmptyImagineChatState(QWidget* parent = nullptr);

    QWidget* recipeButton() const { return m_recipe; }
    /// The nine shortcut cards in their order.
    const QList<QWidget*>& featureCards() const { return m_cards; }

protected:
    void applyTheme() override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_recipeHeading = nullptr;
    QLabel* m_recipeText = nullptr;
    QLabel* m_shortcutsHeading = nullptr;
    QWidget* m_recipe = nullptr;
    QList<QWidget*> m_cards;
};
