/*
 * Frames one child widget in a painted card that rises under the pointer when it has a tap action.
 * Enter and leave run one animation forwards or backwards; its value feeds lift() and elevation(),
 * from which placeChild() moves the child and paintEvent() the card and its shadow. Both must use
 * the same offsets, or the child would slide against its card.
 */
#include "shared/widgets/zuno_card.h"

#include "shared/utils/haptic_utils.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kShadowRoom = 6;
}

ZunoCard::ZunoCard(QWidget* child, std::function<void()> onTap, std::optional<QColor> color,
                   std::optional<double> radius, QWidget* parent)
    : ZunoWidget(parent), m_child(child), m_onTap(std::move(onTap)), m_color(color), m_radius(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_child);
    m_progress = new QVariantAnimation(this);
    m_progress->setStartValue(0.0);
    m_progress->setEndValue(1.0);
    m_progress->setDuration(kLiftMs);
    m_progress->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_progress, &QVariantAnimation::valueChanged, this, [this] { placeChild(); });
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    // Needs the layout and m_progress, so it follows both.
    placeChild();
}

double ZunoCard::lift() const {
    return m_onTap ? kLift * m_progress->currentValue().toDouble() : 0.0;
}

double ZunoCard::elevation() const {
    return ZunoContextExtension::theme(this).cardElevation +
           (m_onTap ? 2.0 * m_progress->currentValue().toDouble() : 0.0);
}

void ZunoCard::placeChild() {
    const int up = qRound(lift());
    const int inset = qRound(ZunoContextExtension::theme(this).cardRadius / 2.0);
    // Top and bottom margins trade the lift, so their sum and the card's size hint stay the same.
    // With a theme radius of 12 the inset is 6: margins of 9 and 12 at rest become 6 and 15 when
    // lifted, 21 both times.
    layout()->setContentsMargins(inset, inset + qRound(kLift) - up, inset, inset + kShadowRoom + up);
    update();
}

void ZunoCard::run(bool forward) {
    if (!m_onTap) {
        return;
    }
    m_progress->setDirection(forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A running animation just turns round where it is; only a stopped one has to be started.
    if (m_progress->state() != QAbstractAnimation::Running) {
        m_progress->start();
    }
}

void ZunoCard::enterEvent(QEnterEvent* event) {
    run(true);
    ZunoWidget::enterEvent(event);
}

void ZunoCard::leaveEvent(QEvent* event) {
    run(false);
    ZunoWidget::leaveEvent(event);
}

void ZunoCard::mouseReleaseEvent(QMouseEvent* event) {
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        HapticUtils::lightFeedback();
        m_onTap();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void ZunoCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const double radius = m_radius.value_or(theme.cardRadius);
    const double up = lift();
    // The half pixel keeps the 1-wide border inside the widget. The top moves from 3 to 0 while
    // the bottom gap grows from 6 to 9, so the painted card keeps its height.
    const QRectF card = QRectF(rect()).adjusted(0.5, kLift - up + 0.5, -0.5, -kShadowRoom - up - 0.5);
    // A soft shadow below the card, deeper with the elevation.
    const double depth = elevation();
    // Each layer lies lower and reaches wider than the one before. An elevation of 3 gives every
    // layer an alpha of 0.06, an elevation of 5 gives 0.10; the overlap makes the shadow darkest
    // near the card.
    for (int i = 1; i <= 4; ++i) {
        QColor shade = theme.cardShadowColor;
        shade.setAlphaF(static_cast<float>(0.10 * depth / 5.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, depth * i / 4.0).adjusted(-i * 0.5, 0, i * 0.5, i * 0.5),
                                radius, radius);
    }
    // Painted last, over the shadow layers.
    painter.setPen(QPen(theme.cardBorderColor, 1.0));
    painter.setBrush(m_color.value_or(theme.cardColor));
    painter.drawRoundedRect(card, radius, radius);
}
