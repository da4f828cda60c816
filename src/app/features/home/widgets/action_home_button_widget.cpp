/*
 * Paints a glyph badge that shrinks slightly while the pointer is over it. applyTheme() picks one
 * colour and keeps it in m_color, which paintEvent() uses for both the glyph and the tint of the
 * plate. Pointer events only set the goal of m_scale; its ticks request repaints, and each paint
 * reads the current scale.
 */
#include "features/home/widgets/action_home_button_widget.h"

#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kHomeBadgeSinkMs = 150;
constexpr double kHomeBadgeRadius = 10;
}  // namespace

ActionHomeButtonWidget::ActionHomeButtonWidget(ZunoGlyph glyph, QWidget* parent)
    : ZunoWidget(parent), m_glyph(glyph) {
    setFixedSize(kSize, kSize);
    m_scale = new QVariantAnimation(this);
    m_scale->setDuration(kHomeBadgeSinkMs);
    m_scale->setStartValue(1.0);
    m_scale->setEndValue(1.0);
    connect(m_scale, &QVariantAnimation::valueChanged, this, [this] { update(); });
    applyTheme();
}

// Each call may pick another colour. An invalid pick falls back to the extension's cyan, and a
// theme without the extension gives blue.
void ActionHomeButtonWidget::applyTheme() {
    if (const ColorsExtension* extra = ZunoContextExtension::colorExtension(this)) {
        m_color = extra->getRandomColor();
        if (!m_color.isValid()) {
            m_color = extra->cyan;
        }
    } else {
        m_color = QColor(Qt::blue);
    }
    update();
}

// Starts from the scale shown now, so a pointer that leaves halfway, at 0.97, grows the badge from
// 0.97 back to 1.0 without a jump.
void ActionHomeButtonWidget::sink(bool under) {
    m_scale->stop();
    m_scale->setStartValue(m_scale->currentValue().isValid() ? m_scale->currentValue() : QVariant(1.0));
    m_scale->setEndValue(under ? kPressedScale : 1.0);
    m_scale->start();
}

void ActionHomeButtonWidget::enterEvent(QEnterEvent* event) {
    sink(true);
    ZunoWidget::enterEvent(event);
}

void ActionHomeButtonWidget::leaveEvent(QEvent* event) {
    sink(false);
    ZunoWidget::leaveEvent(event);
}

void ActionHomeButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = m_scale->currentValue().isValid() ? m_scale->currentValue().toDouble() : 1.0;
    // Moves the origin to the middle for the scaling and back again; otherwise the badge would
    // shrink towards its top left corner.
    painter.translate(rect().center());
    painter.scale(scale, scale);
    painter.translate(-QPointF(rect().center()));

    // A frosted plate: the tint over a faint white sheen, with a light rim.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A copy, so that m_color stays opaque for the glyph.
    QColor tint = m_color;
    tint.setAlphaF(static_cast<float>(kTintOpacity));
    QLinearGradient sheen(plate.topLeft(), plate.bottomRight());
    sheen.setColorAt(0, QColor(255, 255, 255, 40));
    sheen.setColorAt(1, QColor(255, 255, 255, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    painter.drawRoundedRect(plate, kHomeBadgeRadius, kHomeBadgeRadius);
    painter.setBrush(tint);
    painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
    painter.drawRoundedRect(plate, kHomeBadgeRadius, kHomeBadgeRadius);

    // (34 - 18) / 2 leaves 8 pixels on each side of the glyph.
    const double inset = (kSize - kGlyphSize) / 2.0;
    ZunoGlyphs::paint(painter, m_glyph, QRectF(inset, inset, kGlyphSize, kGlyphSize), m_color);
}
