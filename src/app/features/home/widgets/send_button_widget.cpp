/*
 * Draws a round button from cached pictures and runs two independent loops over it: a ring that
 * turns in coarse steps and particles that run only while the button is busy. The screen watch
 * starts and stops the ring and pauses or resumes the particles, while setBusy starts and ends the
 * particle loop. Both loops only request repaints; paintEvent turns their current positions into
 * angles. Mouse releases and accessibility presses meet in press, where the busy flag blocks the
 * callback.
 */
#include "features/home/widgets/send_button_widget.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/on_screen_watch.h"
#include "shared/utils/turned_picture.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Returned stopped, and owned by owner. The loop count of -1 repeats it until stop is called.
QVariantAnimation* loopingAnimation(QObject* owner, int durationMs) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setLoopCount(-1);
    return animation;
}

}  // namespace

SendButtonWidget::SendButtonWidget(std::function<void()> onTap, QWidget* parent)
    : ZunoWidget(parent),
      m_onTap(std::move(onTap)),
      m_ring(
          Clock::system(),
          [this](std::chrono::milliseconds, std::chrono::milliseconds sinceLast) {
              // Wraps at a full turn, so 5950 ms plus a 100 ms step becomes 50 ms and the ring
              // moves on without a jump.
              m_ringMs = (m_ringMs + sinceLast) % std::chrono::milliseconds(kRotateLoopMs);
              update();
          },
          std::chrono::milliseconds(kRingStepMs)) {
    setObjectName(QStringLiteral("sendButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    new LocalizationWatch(this, [this] { setAccessibleName(AppLocalizations::of(this).send()); });
    AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
    m_showers = loopingAnimation(this, kShowersLoopMs);
    connect(m_showers, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Comes after m_showers is created, because playWhileOnScreen uses it.
    m_onScreen = new OnScreenWatch(this, [this](bool onScreen) { playWhileOnScreen(onScreen); });
}

void SendButtonWidget::playWhileOnScreen(bool onScreen) {
    if (onScreen) {
        m_ring.start();
        // Only a paused loop resumes; a stopped one means the button is not busy and must show no
        // particles.
        if (m_showers->state() == QAbstractAnimation::Paused) {
            m_showers->resume();
        }
    } else {
        m_ring.stop();
        if (m_showers->state() == QAbstractAnimation::Running) {
            m_showers->pause();
        }
    }
}

void SendButtonWidget::setBusy(bool busy) {
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        m_showers->start();
        // Started and then paused, not left stopped, so that playWhileOnScreen finds a paused loop
        // to resume once the button appears.
        if (!m_onScreen->isOnScreen()) {
            m_showers->pause();
        }
    } else {
        m_showers->stop();
    }
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

bool SendButtonWidget::isRotateLoopPlaying() const {
    return m_ring.isRunning();
}

bool SendButtonWidget::isShowersPlaying() const {
    // Paused counts as playing, so a busy button off screen still reports true.
    return m_showers->state() != QAbstractAnimation::Stopped;
}

void SendButtonWidget::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const qreal ratio = devicePixelRatioF();
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    const QPointF centre = box.center();
    // The still parts are redrawn only when the size, the pixel ratio or one of the two colours
    // changes; ring steps reuse the pictures.
    if (!TurnedPicture::fits(m_face, size(), ratio) ||
        m_faceColors != std::pair(colors.primary, colors.surface)) {
        m_face = face(ratio, colors);
        QColor ring = colors.primary;
        ring.setAlphaF(0.55f);
        m_ringPicture = TurnedPicture::arc(size(), ratio, box.adjusted(1, 1, -1, -1),
                                           QPen(ring, 2, Qt::SolidLine, Qt::RoundCap), 280);
        m_faceColors = {colors.primary, colors.surface};
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_face);
    // The ring: an open arc whose gap turns with the loop.
    TurnedPicture::draw(painter, m_ringPicture, centre, 360.0 * double(m_ringMs.count()) / kRotateLoopMs);

    painter.setRenderHint(QPainter::Antialiasing);
    if (isShowersPlaying()) {
        const double phase = m_showers->currentValue().toDouble();
        for (int i = 0; i < kParticleCount; ++i) {
            // The ten particles sit 36 degrees apart, each with its own offset in the loop: for i
            // = 3 at phase 0.2, travel is 1.31 modulo 1 = 0.31, so the dot is at radius 14 + 2.48
            // = 16.48 with opacity 0.69. The largest radius, 22 plus the dot's 1.6, stays inside
            // the 24 from centre to edge.
            const double angle = 2 * M_PI * i / kParticleCount + phase * 1.3;
            const double travel = std::fmod(phase + i * 0.37, 1.0);
            const double radius = box.width() / 2.0 - 6 + travel * 8;
            QColor particle = colors.primary;
            particle.setAlphaF(static_cast<float>(1.0 - travel));
            painter.setPen(Qt::NoPen);
            painter.setBrush(particle);
            painter.drawEllipse(centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius), 1.6,
                                1.6);
        }
    }
}

QImage SendButtonWidget::face(qreal ratio, const ZunoColorScheme& colors) const {
    QImage picture = TurnedPicture::blank(size(), ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    const QPointF centre = box.center();

    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    // Radius 16, which leaves a gap of 2 before the ring's inner edge at 18.
    painter.drawEllipse(box.adjusted(4, 4, -4, -4));

    // The arrow, pointing up.
    QPainterPath arrow;
    arrow.moveTo(centre + QPointF(0, 7));
    arrow.lineTo(centre + QPointF(0, -7));
    arrow.moveTo(centre + QPointF(-6, -1));
    arrow.lineTo(centre + QPointF(0, -7));
    arrow.lineTo(centre + QPointF(6, -1));
    painter.setPen(QPen(colors.surface, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
    return picture;
}

void SendButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || m_busy) {
        ZunoWidget::mouseReleaseEvent(event);
        return;
    }
    press();
}

void SendButtonWidget::press() {
    // Checked here as well, because the accessibility action reaches press without passing
    // mouseReleaseEvent.
    if (!m_busy) {
        HapticUtils::lightFeedback();
        m_onTap();
    }
}
