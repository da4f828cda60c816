#pragma once

#include "data/models/ingredient.h"

#include <QWidget>

#include <functional>
#include <optional>

/// One recipe slot as the fill screen and the post views show it: its value (a picture, a colour swatch,
/// the typed text) or, while empty, the type's icon on a tinted box; the full view adds the label.
class RecipeIngredientWidget : public QWidget {
    Q_OBJECT

public:
    RecipeIngredientWidget(Ingredient ingredient, std::function<void()> onTap, bool isCompact, int height,
                           QWidget* parent = nullptr);

    /// The colour a colour slot's value stands for: a colour, a 32-bit ARGB integer, or hexadecimal text
    /// (every "#" removed, six digits taken as opaque); none for anything else.
    static std::optional<QColor> colorOf(const QVariant& value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString shownText() const;
    QRect valueRect() const;

    Ingredient m_ingredient;
    std::function<void()> m_onTap;
    bool m_isCompact;
    int m_height;
    QImage m_picture;
};
