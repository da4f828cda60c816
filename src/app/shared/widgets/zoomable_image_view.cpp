/*
 * Shows a picture through two values, a zoom over the fitted size and an offset of its centre,
 * from which `imageRect` derives where to paint. Wheel and pinch end in `zoomBy`, dragging in
 * `panBy`; both clamp the offset and repaint.
 */
#include "shared/widgets/zoomable_image_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ZoomableImageView::ZoomableImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoomableImage"));
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void ZoomableImageView::setImage(const QImage& image) {
    m_image = image;
    resetView();
}

QSizeF ZoomableImageView::fittedSize() const {
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        // A default `QSizeF` measures -1 each way, so `clampOffset` finds no room to move and
        // centres the view.
        return {};
    }
    // Enlarges small pictures too: 200 by 100 in a view of 400 by 400 becomes 400 by 200.
    return QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
}

QRectF ZoomableImageView::imageRect() const {
    const QSizeF shown = fittedSize() * m_scale;
    const QPointF centre = QRectF(rect()).center() + m_offset;
    return {centre - QPointF(shown.width() / 2, shown.height() / 2), shown};
}

void ZoomableImageView::zoomBy(double factor, const QPointF& anchor) {
    const double zoomed = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    // At a limit the factor has no effect, and leaving here also keeps the picture from shifting.
    if (zoomed == m_scale) {
        return;
    }
    // The anchor keeps its place on the picture: its distance to the picture's centre grows with the zoom.
    const QPointF centre = QRectF(rect()).center() + m_offset;
    const QPointF fromCentre = anchor - centre;
    const double applied = zoomed / m_scale;
    // With the zoom going from 1 to 2 and the anchor 100 right of the centre, the offset changes
    // by 100 - 200 = -100. The point now lies 200 from a centre moved 100 left, so it is still
    // under the anchor.
    m_offset += fromCentre - fromCentre * applied;
    m_scale = zoomed;
    // Needs the new `m_scale`. Near an edge the clamp wins over the anchor, and the point may
    // slide.
    clampOffset();
    update();
}

void ZoomableImageView::panBy(const QPointF& delta) {
    m_offset += delta;
    clampOffset();
    update();
}

void ZoomableImageView::resetView() {
    m_scale = 1.0;
    m_offset = {};
    update();
}

// A picture larger than the view moves only as far as its edges reach; a smaller one stays centred.
void ZoomableImageView::clampOffset() {
    const QSizeF shown = fittedSize() * m_scale;
    // Half the overhang: a picture shown 800 wide in a view of 400 may move 200 either way, one
    // shown 300 wide not at all.
    const double spareX = std::max(0.0, (shown.width() - width()) / 2);
    const double spareY = std::max(0.0, (shown.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -spareX, spareX));
    m_offset.setY(std::clamp(m_offset.y(), -spareY, spareY));
}

bool ZoomableImageView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a change, not a total: 0.1 enlarges by a tenth.
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), m_image);
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, and finer wheels send parts of it. Two notches zoom by 1.2 * 1.2
    // = 1.44, and turning back undoes it exactly unless a limit was hit.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        zoomBy(std::pow(1.2, steps), event->position());
    }
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragFrom) {
        panBy(event->position() - *m_dragFrom);
        // Moves the start along, so that each event pans by the distance since the last one.
        m_dragFrom = event->position();
    }
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent*) {
    m_dragFrom.reset();
    unsetCursor();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent*) {
    resetView();
}

void ZoomableImageView::resizeEvent(QResizeEvent*) {
    // The zoom stays, but the fitted size has changed, so the old offset may now exceed the edges.
    clampOffset();
}
