#include "shared/widgets/zuno_loading.h"

#include "shared/utils/frame_grid.h"
#include "shared/utils/turned_picture.h"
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
    if (!TurnedPicture::fits(m_arc, size(), ratio) || m_arcColor != color) {
        const double stroke = qMax(1.0, width() / 10.0);
        m_arc = TurnedPicture::arc(size(), ratio, QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke),
                                   QPen(color, stroke, Qt::SolidLine, Qt::RoundCap), 270);
        m_arcColor = color;
    }
    QPainter painter(this);
    TurnedPicture::draw(painter, m_arc, QRectF(rect()).center(), m_spin->currentValue().toDouble());
}
