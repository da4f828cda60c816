#pragma once

#include "data/models/ingredient.h"

#include <QPointer>
#include <QWidget>

/// One slot of a post's recipe sentence. While a picture slot is pressed, its picture shows enlarged in
/// a box over the whole window; the release, a cancelled press or the slot going away removes it.
class IngredientOverlayWrapper : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxWidthShare = 0.9;
    static constexpr double kMaxHeightShare = 0.6;

    /// Takes `child`, the slot's view, which it shows at its preferred size.
    IngredientOverlayWrapper(Ingredient ingredient, QWidget* child, QWidget* parent = nullptr);
    ~IngredientOverlayWrapper() override;

    const Ingredient& ingredient() const { return m_ingredient; }
    /// The enlarged picture's layer while it is shown, else null.
    QWidget* overlay() const { return m_overlay; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showOverlay();
    void hideOverlay();

    Ingredient m_ingredient;
    QWidget* m_child;
    QPointer<QWidget> m_overlay;
};
