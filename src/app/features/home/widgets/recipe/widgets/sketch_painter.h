#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <optional>

class QPainter;

/// Paints a sketch: straight lines between neighbouring points, a missing point ending a stroke. The
/// strokes take no colour of their own; the whole sketch is painted in one.
class SketchPainter {
public:
    using Points = QList<std::optional<QPointF>>;

    static constexpr double kStrokeWidth = 3;

    SketchPainter(const Points& points, QColor color, double strokeWidth = kStrokeWidth);

    void paint(QPainter& painter) const;

private:
    const Points& m_points;
    QColor m_color;
    double m_strokeWidth;
};
