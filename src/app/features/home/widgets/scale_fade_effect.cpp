#include "features/home/widgets/scale_fade_effect.h"

#include <QPainter>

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
    return QRectF(pivot + (sourceRect.topLeft() - pivot) * grown, sourceRect.size() * grown);
}

void ScaleFadeEffect::draw(QPainter* painter) {
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0.0) {
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) {
        return;
    }
    const QRectF source(QPointF(offset), QSizeF(picture.deviceIndependentSize()));
    const QPointF pivot = pivotOf(source);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(pivot);
    painter->scale(m_scale, m_scale);
    painter->translate(-pivot);
    painter->drawPixmap(source.topLeft(), picture);
    painter->restore();
}

QPointF ScaleFadeEffect::pivotOf(const QRectF& rect) const {
    const double x = (m_pivot & Qt::AlignLeft)    ? rect.left()
                     : (m_pivot & Qt::AlignRight) ? rect.right()
                                                  : rect.center().x();
    const double y = (m_pivot & Qt::AlignTop)      ? rect.top()
                     : (m_pivot & Qt::AlignBottom) ? rect.bottom()
                                                   : rect.center().y();
    return {x, y};
}
