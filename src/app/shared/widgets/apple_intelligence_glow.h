#pragma once

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPointF>

class QPainterPath;

/// An animated rainbow glow behind `child`: a box with the corner radii filled with a sweep gradient
/// turning once every 4 s, drawn twice at the glow opacity (once rotated as a whole, once blurred with the
/// gradient turning inside a still box), with the child on top. The glow fills the widget; the child sets
/// the widget's size and sits centred in it; nothing is drawn outside the rounded box. At opacity 0 nothing
/// but the child is drawn. The turn runs only while the glow is on screen, on the frames of FrameGrid.
class AppleIntelligenceGlow : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPeriodMs = 4000;

    /// The radius of each corner of the glow's box, in logical pixels.
    struct CornerRadii {
        double topLeft = 0;
        double topRight = 0;
        double bottomRight = 0;
        double bottomLeft = 0;

        static CornerRadii all(double radius) { return {radius, radius, radius, radius}; }

        bool operator==(const CornerRadii&) const = default;
    };

    /// `blurSigma` is the standard deviation of the Gaussian blur in logical pixels; `glowOpacity` is
    /// clamped to 0..1. The turn follows `clock`, the system's when none is given.
    AppleIntelligenceGlow(QWidget* child, double blurSigma, double glowOpacity, CornerRadii cornerRadius,
                          QWidget* parent = nullptr, Clock* clock = nullptr);

    QWidget* child() const { return m_child; }
    double blurSigma() const { return m_blurSigma; }
    double glowOpacity() const { return m_glowOpacity; }
    const CornerRadii& cornerRadius() const { return m_cornerRadius; }
    void setGlowOpacity(double opacity);

    /// How far the turn is: 0 at the start of each 4 s turn, rising towards 1.
    double progress() const;
    bool isTurning() const { return m_turn.isRunning(); }

    /// The colours of the sweep, from 3 o'clock turning clockwise.
    static QGradientStops sweepStops();
    /// The sweep about `center` turned clockwise by `turnDegrees`, in Qt's counter-clockwise conical form.
    static QConicalGradient sweepGradient(QPointF center, double turnDegrees);
    /// `rect` with each corner rounded by its radius, radii shrunk together where they would overlap.
    static QPainterPath roundedBox(const QRectF& rect, const CornerRadii& radii);
    /// `image` blurred by a Gaussian of standard deviation `sigma` pixels in both directions, treating
    /// everything outside the image as transparent; the result is premultiplied ARGB of the same size.
    static QImage gaussianBlurred(const QImage& image, double sigma);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The blurred layer turned to the grid's frame `step` of the period; blurred on the first turn, then
    /// kept for the widget's size.
    void paintBlurredBox(QPainter& painter, const QRectF& bounds, int step);
    static QImage filledBox(QSize size, qreal ratio, const QPainterPath& box, const QBrush& brush);

    QWidget* m_child;
    double m_blurSigma;
    double m_glowOpacity;
    CornerRadii m_cornerRadius;
    FrameTicker m_turn;
    std::chrono::milliseconds m_turnMs{0};
    // The rounded box, opaque, that cuts the glow out, and the box filled with the sweep as the turning
    // layer draws it; both for the widget's size.
    QImage m_mask;
    QImage m_face;
    // The blurred layer, one picture per frame of a turn; a null picture is not blurred yet.
    QList<QImage> m_blurredSteps;
};
