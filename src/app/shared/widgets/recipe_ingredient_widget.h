#pragma once

#include "data/models/ingredient.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

/// One recipe slot as the fill screen and the post views show it: its value (a picture given as bytes or
/// by its address, a colour swatch, the typed text) or, while empty, the type's icon on a tinted box; the
/// full view adds the label. A picture address loads through the image cache, with a small spinner
/// meanwhile and an error mark when it cannot be had.
class RecipeIngredientWidget : public QWidget {
    Q_OBJECT

public:
    RecipeIngredientWidget(Ingredient ingredient, std::function<void()> onTap, bool isCompact, int height,
                           QWidget* parent = nullptr);

    /// The colour a colour slot's value stands for: a colour, a 32-bit ARGB integer, or hexadecimal text
    /// (every "#" removed, six digits taken as opaque); none for anything else.
    static std::optional<QColor> colorOf(const QVariant& value);

    QSize sizeHint() const override;

    /// Whether the picture at the value's address is still on its way.
    bool isLoadingPicture() const { return m_loading; }
    /// Whether the picture at the value's address could not be had.
    bool pictureFailed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString shownText() const;
    QRect valueRect() const;
    QCoro::Task<> loadPicture(QUrl address);

    Ingredient m_ingredient;
    std::function<void()> m_onTap;
    bool m_isCompact;
    int m_height;
    QImage m_picture;
    bool m_loading = false;
    bool m_failed = false;
};
