#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>

class QVariantAnimation;

/// The icon badge at the start of each entry of the actions guide: the glyph in a colour drawn at random
/// from the theme's extra colours on every theming, on a glass plate tinted with that colour, which sinks
/// a little under the pointer. It has no action.
class ActionHomeButtonWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 34;
    static constexpr int kGlyphSize = 18;
    static constexpr double kTintOpacity = 0.13;
    static constexpr double kPressedScale = 0.94;

    explicit ActionHomeButtonWidget(ZunoGlyph glyph, QWidget* parent = nullptr);

    ZunoGlyph glyph() const { return m_glyph; }
    QColor color() const { return m_color; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void sink(bool under);

    ZunoGlyph m_glyph;
    QColor m_color;
    QVariantAnimation* m_scale = nullptr;
};
