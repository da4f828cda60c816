#include "features/home/widgets/recipe/widgets/sketch_painter.h"

#include <QPainter>
#include <QPolygonF>

SketchPainter::SketchPainter(const Points& points, QColor color, double strokeWidth)
    : m_points(points), m_color(std::move(color)), m_strokeWidth(strokeWidth) {}

void SketchPainter::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Round joins make one polyline per stroke look like its segments drawn one by one with round caps,
    // at a fraction of the cost.
    painter.setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF stroke;
    const auto flush = [&] {
        if (stroke.size() > 1) {
            painter.drawPolyline(stroke);
        }
        stroke.clear();
    };
    for (const std::optional<QPointF>& point : m_points) {
        if (point) {
            stroke.append(*point);
        } else {
            flush();
        }
    }
    flush();
    painter.restore();
}
