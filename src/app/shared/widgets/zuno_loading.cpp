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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = qMax(1.0, width() / 10.0);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    const QColor color = m_color.value_or(ZunoContextExtension::colorScheme(this).primary);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    const double angle = m_spin->currentValue().toDouble();
    painter.drawArc(box, qRound(-angle * 16), 270 * 16);
}
