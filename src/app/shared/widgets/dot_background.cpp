/*
 * Paints a repeating grid of dots behind a child and moves it without drawing the dots again.
 * dotLayer() draws the grid once, from dotCenters() at zero shift, and paintEvent() places that
 * picture by the remainder of the current shift. A changed shift only requests a repaint.
 */
#include "shared/widgets/dot_background.h"

#include "shared/utils/offset_notifier.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The remainder in [0, spacing), also for a negative value.
double wrap(double value, double spacing) {
    // fmod keeps the sign of its first argument: with a spacing of 20, 45 gives 5, while -5 stays
    // -5 and is lifted to 15.
    const double rest = std::fmod(value, spacing);
    return rest < 0 ? rest + spacing : rest;
}

}  // namespace

DotBackground::DotBackground(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("dotBackground"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_options.child) {
        layout->addWidget(m_options.child);
    }
    if (m_options.shift) {
        connect(m_options.shift, &OffsetNotifier::changed, this, [this] { update(); });
    }
}

QList<QPointF> DotBackground::dotCenters(QSizeF size, double spacing, double radius, QPointF shift) {
    QList<QPointF> centers;
    // Written as a negation so that NaN is refused as well; a spacing of zero would never let the
    // loops below advance.
    if (!(spacing > 0)) {
        return centers;
    }
    const double w = size.width();
    const double h = size.height();
    // Starting one spacing early covers dots whose centre lies just before the edge but whose
    // circle reaches in; the radius tests drop those that do not touch the canvas.
    const double y0 = wrap(shift.y(), spacing) - spacing;
    const double x0 = wrap(shift.x(), spacing) - spacing;
    for (double y = y0; y < h + spacing; y += spacing) {
        if (y < -radius || y > h + radius) {
            continue;
        }
        for (double x = x0; x < w + spacing; x += spacing) {
            if (x >= -radius && x <= w + radius) {
                centers.append({x, y});
            }
        }
    }
    return centers;
}

const QPixmap& DotBackground::dotLayer() {
    const double spacing = m_options.spacing;
    const double ratio = devicePixelRatioF();
    const QSizeF area(width() + spacing, height() + spacing);
    const QSize pixels = (area * ratio).toSize();
    // Colour and radius need no check, since the options stay as they were given at construction.
    if (m_layer.size() == pixels && m_layer.devicePixelRatio() == ratio) {
        return m_layer;
    }
    m_layer = QPixmap(pixels);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_options.dotColor);
    const double r = m_options.dotRadius;
    for (const QPointF& center : dotCenters(area, spacing, r, QPointF())) {
        painter.drawEllipse(center, r, r);
    }
    return m_layer;
}

void DotBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_options.backgroundColor.alpha() != 0) {
        painter.fillRect(rect(), m_options.backgroundColor);
    }
    const double spacing = m_options.spacing;
    if (!(spacing > 0) || m_options.dotColor.alpha() == 0 || width() <= 0 || height() <= 0) {
        return;
    }
    const QPointF shift = m_options.shift ? m_options.shift->value() : QPointF();
    // The offset lies between -spacing and 0, and the picture is one spacing larger than the
    // widget, so no edge is left bare. For a width of 100, a spacing of 20 and a shift of 5, the
    // 120 wide picture runs from -15 to 105.
    painter.drawPixmap(QPointF(wrap(shift.x(), spacing) - spacing, wrap(shift.y(), spacing) - spacing),
                       dotLayer());
}
