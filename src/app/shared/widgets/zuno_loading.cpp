#include "shared/widgets/zuno_loading.h"

#include "shared/utils/frame_grid.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QVariantAnimation>

ZunoLoading::ZunoLoading(std::optional<double> size, QWidget* parent) : ZunoWidget(parent) {
    const int side = size ? qMax(1, qRound(*size * 2)) : 40;
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1200);
    m_spin->setLoopCount(-1);
    // A small spinner turns smoothly enough on the grid's frames, and repaints with the other animations.
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] {
        if (const long long frame = FrameGrid::currentFrame(); frame != m_paintedFrame) {
            m_paintedFrame = frame;
            update();
        }
    });
}

void ZunoLoading::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ZunoLoading::showEvent(QShowEvent* event) {
    m_spin->start();
    ZunoWidget::showEvent(event);
}

void ZunoLoading::hideEvent(QHideEvent* event) {
    m_spin->stop();
    ZunoWidget::hideEvent(event);
}

void ZunoLoading::paintEvent(QPaintEvent*) {
    const QColor color = m_color.value_or(ZunoContextExtension::colorScheme(this).primary);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_arc.size() != pixels || m_arc.devicePixelRatio() != ratio || m_arcColor != color) {
        m_arc = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_arc.setDevicePixelRatio(ratio);
        m_arc.fill(Qt::transparent);
        QPainter arc(&m_arc);
        arc.setRenderHint(QPainter::Antialiasing);
        const double stroke = qMax(1.0, width() / 10.0);
        arc.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        arc.drawArc(QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke), 0, 270 * 16);
        m_arcColor = color;
    }
    // The smoothed arc is drawn once and then turned as a picture: a smoothed stroke splits each row into
    // many spans, which Qt hands to its pool of threads, waking them for every frame.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(m_spin->currentValue().toDouble());
    painter.translate(-centre);
    painter.drawImage(QPointF(0, 0), m_arc);
}
