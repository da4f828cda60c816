/*
 * Paints a square placeholder with a gradient band moved by a ticker that runs only between the
 * show and hide events. Each tick turns the elapsed time into a phase and asks for a repaint,
 * which places the band from that phase.
 */
#include "shared/widgets/zuno_shimmer.h"

#include "start/theme/zuno_context_extension.h"

#include <QLinearGradient>
#include <QPainter>

ZunoShimmer::ZunoShimmer(QWidget* parent, Clock& clock)
    : ZunoWidget(parent),
      m_ticker(clock, [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) {
          // The remainder restarts the sweep: 2000 ms leaves 500 of 1500, a phase of one third,
          // and 1 is never reached.
          m_phase = double(elapsed.count() % kPeriod.count()) / double(kPeriod.count());
          update();
      }) {
    setObjectName(QStringLiteral("shimmer"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor ZunoShimmer::baseColor() const {
    return ZunoContextExtension::colorScheme(this).surface;
}

QColor ZunoShimmer::highlightColor() const {
    return ZunoContextExtension::colorScheme(this).surface;
}

QSize ZunoShimmer::sizeHint() const {
    return {kSide, kSide};
}

void ZunoShimmer::showEvent(QShowEvent* event) {
    m_ticker.start();
    ZunoWidget::showEvent(event);
}

void ZunoShimmer::hideEvent(QHideEvent* event) {
    m_ticker.stop();
    ZunoWidget::hideEvent(event);
}

void ZunoShimmer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor base = baseColor();
    painter.fillRect(rect(), base);
    // A diagonal band from one corner to the other, travelling from left to right.
    const double w = width();
    // At width 40 the band's start runs from -40 at phase 0 through 20 at 0.5 towards 80.
    const double travel = -w + m_phase * 3 * w;
    QLinearGradient band(travel, 0, travel + w, height());
    band.setColorAt(0.0, base);
    band.setColorAt(0.5, highlightColor());
    band.setColorAt(1.0, base);
    painter.fillRect(rect(), band);
}
