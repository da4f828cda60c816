#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class QVariantAnimation;
class ZunoSVGIcon;

/// The small square icon button of the input bar with an on and an off look: a light plate behind a
/// dark glyph while active, a faint plate behind a light glyph otherwise (the other way round in a light
/// theme). A change of the flag fades the plate over 500 ms; the glyph changes at once.
class ActionButtonWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 32;
    static constexpr int kGlyphSize = 16;
    static constexpr int kActiveAlpha = 220;
    static constexpr int kInactiveAlpha = 20;
    static constexpr int kFadeMs = 500;

    struct Options {
        ZunoGlyph icon = ZunoGlyph::none;
        std::optional<ZunoGlyph> activeIcon;
        bool isActive = false;
        std::function<void()> onTap;
        /// Switches something on and off: a screen reader reads it as a toggle, on while active.
        bool toggles = false;
    };

    explicit ActionButtonWidget(Options options, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_options.isActive; }
    /// The glyph shown now.
    ZunoGlyph shownGlyph() const;
    QColor glyphColor() const;
    /// The plate's colour at this moment of its fade.
    QColor plateColor() const;
    /// The plate's alpha that the fade runs towards.
    int targetPlateAlpha() const { return m_options.isActive ? kActiveAlpha : kInactiveAlpha; }
    const QVariantAnimation* fade() const { return m_fade; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();

    Options m_options;
    ZunoSVGIcon* m_glyph = nullptr;
    QVariantAnimation* m_fade = nullptr;
};
