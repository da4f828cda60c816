#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>

#include <functional>
#include <optional>

class ZunoSVGIcon;

/// A transparent round button holding one icon: 24 in a 52 × 52 box on desktop, two thirds of that on
/// mobile. Pressing plays the light haptic and then runs the action.
class ZunoIconButton : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        std::function<void()> onPressed;
        ZunoGlyph icon = ZunoGlyph::close;
        std::optional<QColor> iconColor;
        std::optional<double> iconSize;
        /// No padding: the box is as large as the icon.
        bool padded = true;
    };

    explicit ZunoIconButton(Options options, QWidget* parent = nullptr);

    void setIconColor(const QColor& color);
    double iconSide() const;
    double boxSide() const;

protected:
    void applyTheme() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();

    Options m_options;
    ZunoSVGIcon* m_icon = nullptr;
};
