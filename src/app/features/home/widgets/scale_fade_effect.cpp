/*
 * Paints a widget through two nested scale-and-fade stages, its own and that of an enclosing
 * container, without touching the widget's layout. The setters store the values, report a changed
 * bounding rectangle and ask for a repaint; draw later reads what they stored. boundingRectFor and
 * transformFor both find the fixed point through pivotOf, so the area reserved and the picture
 * painted stay in step.
 */
#include "features/home/widgets/scale_fade_effect.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

ScaleFadeEffect::ScaleFadeEffect(Qt::Alignment pivot, QObject* parent)
    : QGraphicsEffect(parent), m_pivot(pivot) {}

void ScaleFadeEffect::setProgress(double scale, double opacity) {
    if (scale == m_scale && opacity == m_opacity) {
        return;
    }
    m_scale = scale;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    updateBoundingRect();
    update();
}

void ScaleFadeEffect::setOuterProgress(double scale, double opacity, const QPointF& pivot) {
    // Clamped before the comparison, so a repeated 1.2 equals the stored 1.0 and causes no
    // repaint.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (scale == m_outerScale && opacity == m_outerOpacity && pivot == m_outerPivot) {
        return;
    }
    m_outerScale = scale;
    m_outerOpacity = opacity;
    m_outerPivot = pivot;
    updateBoundingRect();
    update();
}

void ScaleFadeEffect::setPivot(Qt::Alignment pivot) {
    if (pivot == m_pivot) {
        return;
    }
    m_pivot = pivot;
    updateBoundingRect();
    update();
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF& sourceRect) const {
    // The springy curves overshoot a little past full size; leave room so the overshoot is not clipped.
    const double grown = std::max(1.0, m_scale);
    const QPointF pivot = pivotOf(sourceRect);
    const QRectF inner(pivot + (sourceRect.topLeft() - pivot) * grown, sourceRect.size() * grown);
    const QTransform outer = QTransform::fromTranslate(m_outerPivot.x(), m_outerPivot.y())
                                 .scale(m_outerScale, m_outerScale)
                                 .translate(-m_outerPivot.x(), -m_outerPivot.y());
    // Covers the picture both with and without the outer scale. An inner scale below 1 counts as 1
    // here, so shrinking never reserves less than the full source.
    return inner.united(outer.mapRect(inner));
}

QTransform ScaleFadeEffect::transformFor(const QRectF& source) const {
    // The steps apply to a point from last to first: the inner scale about pivot, then the outer
    // about m_outerPivot. With pivot x 50 at scale 0.5 and outer pivot x 0 at scale 2, x 0 goes to
    // 25, then to 50.
    const QPointF pivot = pivotOf(source);
    QTransform transform;
    transform.translate(m_outerPivot.x(), m_outerPivot.y());
    transform.scale(m_outerScale, m_outerScale);
    transform.translate(pivot.x() - m_outerPivot.x(), pivot.y() - m_outerPivot.y());
    transform.scale(m_scale, m_scale);
    transform.translate(-pivot.x(), -pivot.y());
    return transform;
}

void ScaleFadeEffect::draw(QPainter* painter) {
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    const double opacity = m_opacity * m_outerOpacity;
    if (opacity <= 0.0) {
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) {
        return;
    }
    const QRectF source(QPointF(offset), QSizeF(picture.deviceIndependentSize()));
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(transformFor(source), true);
    painter->drawPixmap(source.topLeft(), picture);
    painter->restore();
}

QPointF ScaleFadeEffect::pivotOf(const QRectF& rect) const {
    // An axis without an edge flag uses the centre: bottom alone on a 100 by 40 rectangle at the
    // origin gives (50, 40).
    const double x = (m_pivot & Qt::AlignLeft)    ? rect.left()
                     : (m_pivot & Qt::AlignRight) ? rect.right()
                                                  : rect.center().x();
    const double y = (m_pivot & Qt::AlignTop)      ? rect.top()
                     : (m_pivot & Qt::AlignBottom) ? rect.bottom()
                                                   : rect.center().y();
    return {x, y};
}
