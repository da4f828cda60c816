#pragma once

#include <QColor>
#include <QImage>

#include <array>

class QPainter;
class QRect;
class QRectF;

/// The coloured glow along the bottom of the voice overlay: a radial gradient from the middle of the
/// bottom edge, faded in over its upper 30 % and blurred. The blurred picture is made once per colour
/// and width and stretched to each height the glow takes.
class GradientBackgroundView {
public:
    /// The colours a show picks from: purple, blue, cyan, pink, orange, red.
    static const std::array<QColor, 6>& colors();
    /// The height of the picture that is stretched to the glow's height.
    static constexpr int kImageHeight = 580;
    static constexpr qreal kBlurRadius = 60;

    GradientBackgroundView();

    /// Picks the colour anew, uniformly at random, as each appearance does.
    void appear();
    const QColor& currentColor() const { return m_currentColor; }

    /// Draws the part within `dirty` of the glow in the bottom `height` pixels of `area`.
    void paint(QPainter& painter, const QRectF& area, qreal height, const QRect& dirty);
    /// The blurred glow in the current colour, `width` wide and kImageHeight high.
    const QImage& glowImage(int width);

    /// Renders the blurred glow of `color` anew, without the cache.
    static QImage renderGlow(const QColor& color, int width, int height);

private:
    QColor m_currentColor;
    QImage m_image;
    QColor m_imageColor;
};
