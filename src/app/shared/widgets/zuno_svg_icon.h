#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

/// A square icon drawn from an SVG asset, else a compiled vector asset, else a glyph. A compiled vector
/// asset has no renderer on this platform: its drawn equivalent is the SVG file of the same name beside
/// it, and without one the glyph shows.
class ZunoSVGIcon : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        double size = 24;
        QString svgPath;
        QString vectorPath;
        ZunoGlyph glyph = ZunoGlyph::none;
        std::optional<QColor> color;
        /// The glyph's duotone back plate, none when invalid.
        QColor secondTone;
        /// 0 hides the icon, 1 shows it fully.
        double opacity = 1.0;
        std::function<void()> onTap;
        std::optional<Qt::CursorShape> cursor;
    };

    explicit ZunoSVGIcon(Options options, QWidget* parent = nullptr);
    /// An icon that only shows `glyph`: clicks and hovers reach the widget beneath it.
    static ZunoSVGIcon* passive(ZunoGlyph glyph, double size, QWidget* parent);
    /// Lets the icon-only `control` showing a close or back mark, which its owner left unnamed, read as
    /// what it does, in the current language.
    static void nameByGlyph(QWidget* control, ZunoGlyph glyph);

    const Options& options() const { return m_options; }
    void setColor(const QColor& color);
    void setColors(const QColor& color, const QColor& secondTone);
    void setOpacity(double opacity);
    void setGlyph(ZunoGlyph glyph);
    void setIconSize(double size);

    /// The SVG file drawn for these options, empty when the glyph is drawn.
    QString drawnSvgPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A tappable icon takes the press, so the release that taps it comes to it and not to its parent.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyGeometry();

    Options m_options;
};
