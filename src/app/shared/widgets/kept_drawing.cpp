/*
 * Caches one widget's drawing as a pixmap sized in device pixels and reuses it until the key, size
 * or pixel ratio differs.
 */
#include "shared/widgets/kept_drawing.h"

#include <QPainter>
#include <QWidget>

void KeptDrawing::draw(QPainter& painter, const QWidget* widget, const QString& key,
                       const std::function<void(QPainter&)>& paint) {
    const double ratio = widget->devicePixelRatioF();
    const QSize pixels = widget->size() * ratio;
    if (pixels.isEmpty()) {
        return;
    }
    if (key != m_key || m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_key = key;
        m_picture = QPixmap(pixels);
        // Lets the callback draw in logical coordinates: a 20 by 10 widget at ratio 2 fills 40 by
        // 20 pixels.
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter canvas(&m_picture);
        canvas.setFont(widget->font());
        paint(canvas);
    }
    painter.drawPixmap(QPointF(0, 0), m_picture);
}
