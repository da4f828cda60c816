/*
 * Draws a slider with an animated wave up to the thumb and a plain outlined track after it, and
 * turns pointer positions into values. The owner holds the say over the value: a drag only reports
 * a new one through onChanged, and the thumb moves once the owner answers with setValue. Painting
 * and hit testing share the same track rectangle, so the thumb sits where the pointer picks. The
 * wave's animation runs only while the widget is shown, and each of its ticks repaints.
 */
#include "shared/widgets/zuno_slider.h"

#include "shared/widgets/accessible_control.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kThumbRadius = 10;
constexpr double kHaloRadius = 22;
constexpr double kTrackHeight = 4;
}  // namespace

ZunoSlider::ZunoSlider(Options options, QWidget* parent) : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("slider"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    setFocusPolicy(Qt::NoFocus);
    m_phase = new QVariantAnimation(this);
    m_phase->setStartValue(0.0);
    m_phase->setEndValue(1.0);
    m_phase->setDuration(1000);
    // Loops without end; showEvent and hideEvent start and stop it.
    m_phase->setLoopCount(-1);
    connect(m_phase, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setCursor(m_options.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const double span = m_options.maximum - m_options.minimum;
    // The accessible step is one division, or a hundredth of the range without divisions: for 0 to
    // 1 that is 0.25 with four divisions and 0.01 with none.
    const int steps = m_options.divisions && *m_options.divisions > 0 ? *m_options.divisions : 100;
    AccessibleControl::describe(this, QAccessible::Slider)
        .valuedBy({.current = [this] { return shownValue(); },
                   .set =
                       [this](double value) {
                           if (m_options.enabled && m_options.onChanged) {
                               // As with a drag, the stored value is left for the owner to change.
                               m_options.onChanged(value);
                           }
                       },
                   .minimum = m_options.minimum,
                   .maximum = m_options.maximum,
                   .step = span / steps});
    if (!m_options.enabled) {
        setFocusPolicy(Qt::NoFocus);
    }
}

QSize ZunoSlider::sizeHint() const {
    return {240, 48};
}

// Does not call onChanged, so an owner can call it from inside that callback without a loop. The
// value is stored as given; shownValue does the clamping.
void ZunoSlider::setValue(double value) {
    if (value == m_options.value) {
        return;
    }
    m_options.value = value;
    AccessibleControl::valueChanged(this);
    update();
}

void ZunoSlider::setValid(bool valid) {
    m_options.valid = valid;
    update();
}

double ZunoSlider::shownValue() const {
    // std::clamp needs its lower bound not to exceed the upper. The inner max ensures that: a
    // range of 5 to 2 collapses to 5.
    return std::clamp(m_options.value, m_options.minimum, std::max(m_options.minimum, m_options.maximum));
}

QRectF ZunoSlider::track() const {
    // Inset by the halo's radius so the halo fits at both ends: a width of 240 gives a track from
    // 22 to 218, 196 long. The length stays at least 1 because valueAt divides by it.
    return QRectF(kHaloRadius, height() / 2.0 - kTrackHeight / 2.0, qMax(1.0, width() - 2 * kHaloRadius),
                  kTrackHeight);
}

double ZunoSlider::valueAt(double x) const {
    const QRectF line = track();
    // Positions beyond the track count as its ends. With width 240, four divisions and a range of
    // 0 to 10, x = 100 gives 78 / 196 = 0.398, times 4 is 1.59, rounded to 2, so the value is 5.
    const double fraction = std::clamp((x - line.left()) / line.width(), 0.0, 1.0);
    double snapped = fraction;
    if (m_options.divisions && *m_options.divisions > 0) {
        snapped = std::round(fraction * *m_options.divisions) / *m_options.divisions;
    }
    return m_options.minimum + snapped * (m_options.maximum - m_options.minimum);
}

QColor ZunoSlider::activeColor() const {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    if (const ColorsExtension* colors = ZunoContextExtension::colorExtension(this)) {
        return colors->indigo;
    }
    if (!m_options.enabled) {
        return scheme.surface;
    }
    return m_options.valid ? scheme.primary : scheme.error;
}

QColor ZunoSlider::haloColor() const {
    if (!m_options.enabled) {
        return Qt::transparent;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QColor halo = m_options.valid ? scheme.primary : scheme.error;
    halo.setAlphaF(0.1f);
    return halo;
}

void ZunoSlider::drag(double x) {
    if (!m_options.enabled || !m_options.onChanged) {
        return;
    }
    const double value = valueAt(x);
    // With divisions, many positions snap to one value; the owner hears nothing while that equals
    // the value already set.
    if (value != m_options.value) {
        m_options.onChanged(value);
    }
}

void ZunoSlider::mousePressEvent(QMouseEvent* event) {
    if (!m_options.enabled || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    m_dragging = true;
    drag(event->position().x());
    update();
}

void ZunoSlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        drag(event->position().x());
    }
}

void ZunoSlider::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
    update();
}

void ZunoSlider::showEvent(QShowEvent* event) {
    m_phase->start();
    ZunoWidget::showEvent(event);
}

void ZunoSlider::hideEvent(QHideEvent* event) {
    m_phase->stop();
    ZunoWidget::hideEvent(event);
}

void ZunoSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QRectF line = track();
    const double span = m_options.maximum - m_options.minimum;
    // An empty range would divide by zero, so the thumb rests at the left end. Otherwise 0.25 in 0
    // to 1 on a 240 wide slider puts it at 22 + 0.25 * 196 = 71.
    const double fraction = span > 0 ? (shownValue() - m_options.minimum) / span : 0.0;
    const double thumbX = line.left() + fraction * line.width();
    const double middle = line.center().y();

    painter.setPen(QPen(scheme.surfaceContainerHighest(), kTrackHeight, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(thumbX, middle), QPointF(line.right(), middle));
    // Outlined so the inactive part stays visible where the surface colour matches the background.
    painter.setPen(QPen(scheme.outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(thumbX, middle - kTrackHeight / 2, line.right() - thumbX, kTrackHeight), 2,
                            2);

    const QColor active = activeColor();
    QPainterPath wave;
    const double phase = m_phase->currentValue().toDouble() * m_options.speed * 2 * std::numbers::pi * 10;
    wave.moveTo(line.left(), middle);
    // One point per pixel, so the default wavelength of 8 gets eight segments per ripple. The
    // phase is subtracted, so the crests move right as it grows.
    for (double x = line.left(); x <= thumbX; x += 1.0) {
        const double y =
            middle + m_options.amplitude *
                         std::sin((x - line.left()) / m_options.wavelength * 2 * std::numbers::pi - phase);
        wave.lineTo(x, y);
    }
    painter.setPen(QPen(active, kTrackHeight * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(wave);

    if (m_dragging) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(haloColor());
        painter.drawEllipse(QPointF(thumbX, middle), kHaloRadius, kHaloRadius);
        if (!m_options.label.isEmpty()) {
            const QFont font =
                ZunoContextExtension::font(this, ZunoContextExtension::primaryTextTheme(this).labelSmall);
            painter.setFont(font);
            // The label takes the top 14 of the 48 pixels. The thumb, centred at 24 with radius
            // 10, begins at 14, so the two meet without overlapping.
            const QRectF bubble(thumbX - 24, 0, 48, 14);
            painter.setBrush(active);
            painter.drawRoundedRect(bubble, 7, 7);
            painter.setPen(scheme.surface);
            painter.drawText(bubble, Qt::AlignCenter, m_options.label);
        }
    }
    // Drawn last so that the thumb covers the end of the wave and the middle of the halo.
    painter.setPen(Qt::NoPen);
    painter.setBrush(active);
    painter.drawEllipse(QPointF(thumbX, middle), kThumbRadius, kThumbRadius);
}
