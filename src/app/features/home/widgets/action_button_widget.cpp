/*
 * Draws a square icon button whose plate and glyph follow one flag, m_options.isActive. A tap or
 * an accessible press goes through press(), which only runs the owner's callback; the look changes
 * when the owner calls setActive(). That call swaps the glyph at once and starts the fade, whose
 * ticks repaint the plate through plateColor().
 */
#include "features/home/widgets/action_button_widget.h"

#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr double kActionButtonRadius = 8;

/// The colour of the plate and of the idle glyph: white on a dark theme, black on a light one.
QColor actionForeground(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).isDark ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

ActionButtonWidget::ActionButtonWidget(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZunoSVGIcon::Options glyph;
    glyph.size = kGlyphSize;
    glyph.glyph = shownGlyph();
    m_glyph = new ZunoSVGIcon(glyph, this);
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_glyph, 0, Qt::AlignCenter);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Start and end are equal, so no fade is pending before the first setActive().
    m_fade->setStartValue(targetPlateAlpha());
    m_fade->setEndValue(targetPlateAlpha());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    AccessibleControl& accessible =
        AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
    if (m_options.toggles) {
        // Reads the flag at the time of asking, so setActive() has to store it before calling
        // checkedChanged().
        accessible.checkedBy([this] { return m_options.isActive; });
    }
    // Has to follow the creation of m_glyph, which applyTheme() colours without a null check.
    applyTheme();
}

void ActionButtonWidget::setActive(bool active) {
    if (m_options.isActive == active) {
        return;
    }
    // Taken before the flag changes and the fade stops, since plateColor() then answers with the
    // target instead. Switched off at alpha 120 on the way up, the plate fades from 120 to 20
    // without first jumping to 220.
    const int from = plateColor().alpha();
    m_options.isActive = active;
    m_fade->stop();
    m_fade->setStartValue(from);
    m_fade->setEndValue(targetPlateAlpha());
    m_fade->start();
    m_glyph->setGlyph(shownGlyph());
    m_glyph->setColor(glyphColor());
    AccessibleControl::checkedChanged(this);
    update();
}

ZunoGlyph ActionButtonWidget::shownGlyph() const {
    return m_options.isActive && m_options.activeIcon ? *m_options.activeIcon : m_options.icon;
}

// The active glyph takes the opposite of the plate's colour, to stand out on the nearly opaque
// plate; the idle one shares the plate's colour.
QColor ActionButtonWidget::glyphColor() const {
    const bool dark = ZunoContextExtension::colorScheme(this).isDark;
    if (m_options.isActive) {
        return dark ? QColor(Qt::black) : QColor(Qt::white);
    }
    return actionForeground(this);
}

QColor ActionButtonWidget::plateColor() const {
    QColor plate = actionForeground(this);
    // Outside a running fade the alpha comes straight from the flag: 220 when active, 20 when not.
    const QVariant current = m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue()
                                                                            : QVariant(targetPlateAlpha());
    plate.setAlpha(current.toInt());
    return plate;
}

void ActionButtonWidget::applyTheme() {
    m_glyph->setColor(glyphColor());
    update();
}

void ActionButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plateColor());
    painter.drawRoundedRect(QRectF(rect()), kActionButtonRadius, kActionButtonRadius);
}

void ActionButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the button is no tap. Without a callback the event goes to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_options.onTap) {
        press();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void ActionButtonWidget::press() {
    if (m_options.onTap) {
        HapticUtils::lightFeedback();
        m_options.onTap();
    }
}
