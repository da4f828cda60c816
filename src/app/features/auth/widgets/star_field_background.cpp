/*
 * Draws a field of slowly twinkling stars. The constructor lays the stars out once; from then on
 * each tick stores the elapsed time and asks for a repaint, and painting works out every star's
 * brightness from that time alone. The ticker follows the on-screen watch.
 */
#include "features/auth/widgets/star_field_background.h"

#include "shared/utils/on_screen_watch.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace {

// A fixed seed: the same sky on every start, so screenshots of the screen can be compared.
constexpr quint32 kStarFieldSeed = 20261215;

}  // namespace

StarFieldBackground::StarFieldBackground(QWidget* parent, Clock& clock)
    : QWidget(parent),
      m_ticker(
          clock,
          [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) {
              m_elapsed = elapsed;
              update();
          },
          kTwinkleFrame) {
    setObjectName(QStringLiteral("starFieldBackground"));
    new OnScreenWatch(this, [this](bool onScreen) {
        if (onScreen) {
            m_ticker.start();
        } else {
            m_ticker.stop();
        }
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QRandomGenerator random(kStarFieldSeed);
    m_stars.reserve(kStarCount);
    for (int i = 0; i < kStarCount; ++i) {
        Star star;
        // Braces evaluate left to right, so x is drawn before y. Reordering or adding a draw
        // changes the whole sky, despite the fixed seed.
        star.at = {random.generateDouble(), random.generateDouble()};
        star.radius = 0.6 + random.generateDouble() * 1.6;
        star.period = 2.0 + random.generateDouble() * 4.0;
        star.phase = random.generateDouble();
        m_stars.push_back(star);
    }
}

void StarFieldBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double seconds = m_elapsed.count() / 1000.0;
    const QColor starColor = palette().color(QPalette::WindowText);
    for (const Star& star : m_stars) {
        const double wave = std::sin((seconds / star.period + star.phase) * 2 * std::numbers::pi);
        QColor color = starColor;
        // The wave runs from -1 to 1, so the factor runs from 0.1 to 1 and the alpha from 0.03 to
        // 0.3: a star dims but never vanishes.
        color.setAlphaF(float(kOpacity * (0.55 + 0.45 * wave)));
        painter.setBrush(color);
        painter.drawEllipse(QPointF(star.at.x() * width(), star.at.y() * height()), star.radius, star.radius);
    }
}
