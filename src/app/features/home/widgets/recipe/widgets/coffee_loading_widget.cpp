/*
 * Paints a small waiting game from one running time: a ticker adds up the passing time in
 * m_elapsed, and the places of the beans, the steam, the swirl and the pop rings are worked out
 * from that sum. A bean's current place is not stored; painting and hit testing agree because both
 * go through centreOf. A click marks a bean with the time it was popped, and the ticker clears the
 * mark later. The ticker is started and stopped as the widget comes on and goes off the screen.
 */
#include "features/home/widgets/recipe/widgets/coffee_loading_widget.h"

#include "shared/utils/on_screen_watch.h"
#include "shared/widgets/zuno_loading.h"

#include <QCursor>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// A fixed seed, so the beans start where the screenshots show them.
constexpr quint32 kBeanSeed = 20261216;
constexpr QRgb kRoast = 0xFF6F4E37;
constexpr QRgb kCrema = 0xFFC8A27A;
constexpr QRgb kCup = 0xFFF5EFE6;

double seconds(std::chrono::milliseconds time) {
    return double(time.count()) / 1000.0;
}

}  // namespace

CoffeeLoadingWidget::CoffeeLoadingWidget(QWidget* parent, Clock& clock)
    : QWidget(parent),
      m_ticker(
          clock,
          [this](std::chrono::milliseconds, std::chrono::milliseconds sinceLast) {
              // The ticker is the last member declared in the class, so it is destroyed first,
              // before the beans and the time that this callback changes.
              m_elapsed += sinceLast;
              for (Bean& bean : m_beans) {
                  // A bean popped at 2000 ms is back on the first tick at which m_elapsed has
                  // reached 3500 ms. Its drift goes on from m_elapsed meanwhile, so it returns
                  // further along its way, not where it was hit.
                  if (bean.poppedAt && m_elapsed - *bean.poppedAt >= kRespawn) {
                      bean.poppedAt.reset();
                  }
              }
              // The beans move under a pointer that stands still.
              if (underMouse()) {
                  showHandOverBean(mapFromGlobal(QCursor::pos()));
              }
              update();
          },
          kFrame) {
    setObjectName(QStringLiteral("coffeeLoadingWidget"));
    // Only a bean pops at a click, so only a bean shows the pointing hand.
    setMouseTracking(true);
    new OnScreenWatch(this, [this](bool onScreen) {
        if (onScreen) {
            m_ticker.start();
        } else {
            m_ticker.stop();
        }
    });
    // The beans draw height, speed, phase and size in this order from one seeded sequence. An
    // extra draw or a changed order moves the beans that follow.
    QRandomGenerator random(kBeanSeed);
    for (int index = 0; index < kBeanCount; ++index) {
        Bean bean;
        // Spread over the width, clear of the cup's middle.
        const double lane = (index + 0.5) / kBeanCount;
        // With nine beans, index 3 has lane 0.39 and lands at 0.27, while index 4 has lane 0.5 and
        // lands at 0.65. That jump is the gap in which the cup stands.
        bean.x = lane < 0.5 ? lane * 0.7 : 0.3 + lane * 0.7;
        bean.y = random.generateDouble();
        // The share of a full climb made in one second: 0.04 takes 25 seconds from bottom to top,
        // 0.09 about 11.
        bean.speed = 0.04 + random.generateDouble() * 0.05;
        bean.phase = random.generateDouble() * 2 * std::numbers::pi;
        bean.size = 0.8 + random.generateDouble() * 0.5;
        m_beans.append(bean);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 18);
    column->setSpacing(8);
    column->addStretch(1);
    auto* spinner = new ZunoLoading(10, this);
    spinner->setColor(Qt::white);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(QStringLiteral("We are COOOOKING ✨\nPlay a game while we are cooking"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("coffeeCaption"));
    caption->setAlignment(Qt::AlignCenter);
    // Lets clicks on the text reach the beans painted behind it.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = caption->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Black);
    caption->setFont(font);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);
    column->addWidget(caption);
}

QList<QPointF> CoffeeLoadingWidget::beanCenters() const {
    QList<QPointF> centres;
    for (const Bean& bean : m_beans) {
        if (!bean.poppedAt) {
            centres.append(centreOf(bean));
        }
    }
    return centres;
}

// fmod keeps the sign of its first argument, so 1.0 is added to keep the sum above zero. With y
// 0.5, speed 0.05 and 4 seconds gone, the bean has climbed 0.2: 1.3 wraps to 0.3, which the last
// line turns into 0.26 of the height.
QPointF CoffeeLoadingWidget::centreOf(const Bean& bean) const {
    const double t = seconds(m_elapsed);
    // The beans rise and come back in from below; they sway as they go.
    const double rise = std::fmod(bean.y + 1.0 - std::fmod(t * bean.speed, 1.0), 1.0);
    const double x = bean.x + 0.03 * std::sin(t * 1.3 + bean.phase);
    // Stretches 0 to 1 into -0.1 to 1.1 of the height, so that the jump from the top back to the
    // bottom happens outside the widget.
    return {x * width(), (rise * 1.2 - 0.1) * height()};
}

// At a height of 400 the base is 10 pixels, and the size factor makes that 8 to 13. Below a height
// of 240 the base stays at 6, so small widgets still have beans that can be hit.
double CoffeeLoadingWidget::beanRadius(const Bean& bean) const {
    return std::max(6.0, height() / 40.0) * bean.size;
}

void CoffeeLoadingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(face);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, QColor(0x3B, 0x24, 0x18));
    backdrop.setColorAt(1, QColor(0x14, 0x0C, 0x08));
    painter.fillPath(face, backdrop);
    for (const Bean& bean : m_beans) {
        paintBean(painter, bean);
    }
    paintCup(painter);
}

void CoffeeLoadingWidget::paintBean(QPainter& painter, const Bean& bean) const {
    const QPointF centre = centreOf(bean);
    const double radius = beanRadius(bean);
    if (bean.poppedAt) {
        // A ring that widens and fades where the bean was.
        const double age = seconds(m_elapsed - *bean.poppedAt) / 0.4;
        // The age runs from 0 to 1 over 400 ms: after 200 ms the ring has 1.75 times the bean's
        // radius at half strength. From then to the bean's return nothing is drawn once the age
        // has reached 1.
        if (age < 1) {
            QColor ring(kCrema);
            ring.setAlphaF(float(1 - age));
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, radius * (1 + age * 1.5), radius * (1 + age * 1.5));
        }
        return;
    }
    painter.save();
    painter.translate(centre);
    // Turns 40 degrees a second; 57.3 converts the phase from radians to degrees, so the beans
    // start at different angles.
    painter.rotate(std::fmod(seconds(m_elapsed) * 40 + bean.phase * 57.3, 360));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kRoast));
    painter.drawEllipse(QPointF(), radius, radius * 0.7);
    QPainterPath crease;
    crease.moveTo(-radius * 0.7, 0);
    crease.cubicTo(-radius * 0.2, -radius * 0.3, radius * 0.2, radius * 0.3, radius * 0.7, 0);
    painter.setPen(QPen(QColor(0x2B, 0x1A, 0x10), std::max(1.2, radius / 5)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(crease);
    painter.restore();
}

void CoffeeLoadingWidget::paintCup(QPainter& painter) const {
    // The cup's parts are measured in this side, which keeps its proportions. A widget of 400 by
    // 400 takes the smaller of 180 and 168.
    const double side = std::min(width() * 0.45, height() * 0.42);
    const QPointF centre(width() / 2.0, height() * 0.42);
    const QRectF body(centre.x() - side / 2, centre.y() - side * 0.25, side, side * 0.7);
    const double t = seconds(m_elapsed);

    // Three wisps of steam, each a wave that drifts up.
    for (int wisp = 0; wisp < 3; ++wisp) {
        QPainterPath steam;
        const double x0 = body.left() + body.width() * (0.3 + 0.2 * wisp);
        const double top = body.top() - side * 0.55;
        steam.moveTo(x0, body.top() - 6);
        for (int step = 1; step <= 12; ++step) {
            const double f = step / 12.0;
            steam.lineTo(x0 + std::sin(f * 2 * std::numbers::pi + t * 2.2 + wisp * 1.7) * side * 0.05,
                         body.top() - 6 - f * (body.top() - 6 - top));
        }
        QColor haze(255, 255, 255);
        // Swings between 0.1 and 0.4, so the alpha stays within its valid range.
        haze.setAlphaF(float(0.25 + 0.15 * std::sin(t * 1.5 + wisp)));
        painter.setPen(QPen(haze, std::max(2.0, side / 30), Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(steam);
    }

    // The handle, then the cup over it, the coffee and the saucer.
    painter.setPen(QPen(QColor(kCup), side * 0.07));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(body.right() - side * 0.12, body.top() + side * 0.1, side * 0.3, side * 0.3));
    QPainterPath cup;
    cup.moveTo(body.topLeft());
    cup.lineTo(body.topRight());
    cup.cubicTo(body.right(), body.bottom() - side * 0.1, body.right() - side * 0.15, body.bottom(),
                body.center().x(), body.bottom());
    cup.cubicTo(body.left() + side * 0.15, body.bottom(), body.left(), body.bottom() - side * 0.1,
                body.left(), body.top());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kCup));
    painter.drawPath(cup);
    painter.setBrush(QColor(kRoast));
    painter.drawEllipse(QRectF(body.left(), body.top() - side * 0.07, body.width(), side * 0.14));
    painter.setBrush(QColor(kCrema));
    const double swirl = side * 0.03 * std::sin(t * 3);
    painter.drawEllipse(
        QRectF(body.center().x() - side * 0.2 + swirl, body.top() - side * 0.035, side * 0.4, side * 0.07));
    painter.setBrush(QColor(0xE4, 0xDA, 0xCC));
    painter.drawEllipse(QRectF(body.left() - side * 0.2, body.bottom() - side * 0.05,
                               body.width() + side * 0.4, side * 0.12));
}

CoffeeLoadingWidget::Bean* CoffeeLoadingWidget::beanAt(QPointF position) {
    for (Bean& bean : m_beans) {
        if (bean.poppedAt) {
            continue;
        }
        const QPointF offset = position - centreOf(bean);
        // The target reaches 6 pixels beyond the bean's radius, which makes a small moving bean
        // easier to hit. Where two beans overlap, the earlier one in the list is taken.
        const double reach = beanRadius(bean) + 6;
        if (QPointF::dotProduct(offset, offset) <= reach * reach) {
            return &bean;
        }
    }
    return nullptr;
}

void CoffeeLoadingWidget::showHandOverBean(QPointF position) {
    const bool overBean = beanAt(position) != nullptr;
    // setCursor sets this attribute and unsetCursor clears it, so it tells whether the hand is
    // showing. The ticker comes here on its ticks while the pointer is over the widget, and
    // leaving early avoids setting the same cursor again.
    if (overBean == testAttribute(Qt::WA_SetCursor)) {
        return;
    }
    if (overBean) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void CoffeeLoadingWidget::mousePressEvent(QMouseEvent* event) {
    if (Bean* bean = beanAt(event->position())) {
        bean->poppedAt = m_elapsed;
        ++m_popped;
        // beanAt now skips the popped bean, so the hand is decided again at once instead of at the
        // next move or tick.
        showHandOverBean(event->position());
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CoffeeLoadingWidget::mouseMoveEvent(QMouseEvent* event) {
    showHandOverBean(event->position());
    QWidget::mouseMoveEvent(event);
}
