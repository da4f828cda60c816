#pragma once

#include "features/home/widgets/models/press_scale_button.h"

/// The filter bar's "Clear" button: a close glyph and the word, with the chips' press animation.
class ClearFiltersButton : public PressScaleButton {
    Q_OBJECT

public:
    explicit ClearFiltersButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& box) override;

private:
    QFont captionFont() const;
};
