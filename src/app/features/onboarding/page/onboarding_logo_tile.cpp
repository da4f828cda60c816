#include "features/onboarding/page/onboarding_logo_tile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 40;
constexpr double kCornerRadius = 36;
constexpr int kLogoHeight = 100;
// Qt projects a rotation about the x or y axis from 1024 units away; drawing the tile this many times
// larger first gives the perspective of a viewer a hand's length from the screen.
constexpr double kPerspective = 3;

}  // namespace

OnboardingLogoTile::OnboardingLogoTile(Clock& clock, QWidget* parent)
    : QWidget(parent), m_strength(clock, kSettle, [this](double) { update(); }) {
    setObjectName(QStringLiteral("onboardingLogoTile"));
    setFixedSize(kTileSize + 2 * kMargin, kTileSize + 2 * kMargin);
    setMouseTracking(true);
    m_logo.load(QStringLiteral(":/assets/png/logo.png"));
    if (!m_logo.isNull()) {
        m_logo.setDevicePixelRatio(double(m_logo.height()) / kLogoHeight);
    }
}

QRectF OnboardingLogoTile::tileRect() const {
    return QRectF(kMargin, kMargin, kTileSize, kTileSize);
}

void OnboardingLogoTile::mouseMoveEvent(QMouseEvent* event) {
    const QRectF tile = tileRect();
    m_pointer = event->position();
    const double x = std::clamp((m_pointer.x() - tile.center().x()) / (tile.width() / 2), -1.0, 1.0);
    const double y = std::clamp((m_pointer.y() - tile.center().y()) / (tile.height() / 2), -1.0, 1.0);
    // The side under the pointer dips away from the viewer.
    m_tilt = QPointF(y * kMaxTilt, -x * kMaxTilt);
    m_strength.jumpTo(1);
    update();
}

void OnboardingLogoTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_strength.animateTo(0);
}

void OnboardingLogoTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    const QPointF tilted = tilt();
    const double lean = std::hypot(tilted.x(), tilted.y()) / kMaxTilt;

    // A soft shadow below the tile, pushed away from the pointer and greyer as the tile leans.
    const QPointF shadowShift(tilted.y() * 0.9, 6 - tilted.x() * 0.9);
    painter.setPen(Qt::NoPen);
    // Thin rings, each a little larger and all faint, add up to an edge that fades out.
    for (int ring = 10; ring >= 1; --ring) {
        const double spread = ring * 1.8;
        painter.setBrush(QColor(60, 60, 60, int(5 + 5 * lean)));
        painter.drawRoundedRect(tile.translated(shadowShift).adjusted(-spread, -spread, spread, spread),
                                kCornerRadius + spread, kCornerRadius + spread);
    }

    QTransform rotation;
    rotation.rotate(tilted.x(), Qt::XAxis);
    rotation.rotate(tilted.y(), Qt::YAxis);
    painter.translate(tile.center());
    painter.scale(1 / kPerspective, 1 / kPerspective);
    painter.setTransform(rotation, true);
    painter.scale(kPerspective, kPerspective);
    const QRectF local(-kTileSize / 2.0, -kTileSize / 2.0, kTileSize, kTileSize);

    QPainterPath shape;
    shape.addRoundedRect(local, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, Qt::black);
    if (!m_logo.isNull()) {
        const QSizeF logo = m_logo.deviceIndependentSize();
        painter.drawPixmap(QPointF(-logo.width() / 2, -logo.height() / 2), m_logo);
    }
    if (lean > 0) {
        // The light falls where the pointer is.
        const QPointF light = m_pointer - tile.center();
        QRadialGradient sheen(light, kTileSize * 0.9);
        sheen.setColorAt(0, QColor(255, 255, 255, int(90 * lean)));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillPath(shape, sheen);
    }
}
