/*
 * Paints a pill-shaped button that grows in with an elastic bounce, then pulses with a glow, and
 * starts a new chat when activated. A frame ticker drives onFrame, which turns the total time
 * shown into m_scale and m_glow for paintEvent. The on-screen watch pauses and resumes the ticker,
 * with m_shownFor carrying the time across pauses. The accessibility watch switches the glow off
 * while assistive technology is active, and the ticker then stops once the button has grown in.
 */
#include "features/home/widgets/clear_chat_header_button.h"

#include "features/home/cubit/home_cubit.h"

#include "core/errors/detached_task.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/on_screen_watch.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Follows whether a screen reader or other assistive technology is attached.
class ClearChatHeaderButton::AccessibilityWatch : public QAccessible::ActivationObserver {
public:
    explicit AccessibilityWatch(ClearChatHeaderButton& button)
        : m_button(button), m_active(QAccessible::isActive()) {
        QAccessible::installActivationObserver(this);
    }
    // Qt keeps a plain pointer to the observer, so it must be removed before the object goes away.
    ~AccessibilityWatch() override { QAccessible::removeActivationObserver(this); }

    bool isActive() const { return m_active; }

    void accessibilityActiveChanged(bool active) override {
        m_active = active;
        // Wakes a ticker that onFrame had stopped, and also applies the new setting at once
        // through the onFrame call in resumeTicking.
        m_button.resumeTicking();
    }

private:
    ClearChatHeaderButton& m_button;
    bool m_active;
};

ClearChatHeaderButton::ClearChatHeaderButton(std::shared_ptr<HomeCubit> home, QWidget* parent, Clock& clock)
    : ZunoWidget(parent),
      m_home(std::move(home)),
      m_ticker(clock,
               [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) { onFrame(elapsed); }),
      m_accessibility(std::make_unique<AccessibilityWatch>(*this)) {
    setObjectName(QStringLiteral("clearChatHeaderButton"));
    setAccessibleName(QStringLiteral("New chat"));
    setToolTip(QStringLiteral("New chat"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibleControl::describe(this, QAccessible::Button, [this] { clearChat(); }).showsOwnFocus();
    m_onScreen = new OnScreenWatch(this, [this](bool onScreen) {
        if (onScreen) {
            resumeTicking();
        } else {
            pauseTicking();
        }
    });
}

// Defined here because the unique_ptr member can delete AccessibilityWatch only where that class
// is complete.
ClearChatHeaderButton::~ClearChatHeaderButton() = default;

bool ClearChatHeaderButton::isGlowAnimating() const {
    return !m_accessibility->isActive();
}

QSize ClearChatHeaderButton::sizeHint() const {
    // The margin on each side is room for the halo, which is painted outside the pill.
    return {kButtonWidth + 2 * kGlowMargin, kButtonHeight + 2 * kGlowMargin};
}

void ClearChatHeaderButton::resumeTicking() {
    // A running ticker is not restarted, so its elapsed time is kept. The frame length depends on
    // whether the button is still growing in.
    if (m_onScreen->isOnScreen() && !m_ticker.isRunning()) {
        m_ticker.setFrame(m_shownFor < kAppearDuration ? FrameTicker::kFrame : kGlowFrame);
        m_ticker.start();
    }
    // Brings scale and glow up to date without waiting for a tick. If the glow is off and the
    // button has grown in, this same call stops the ticker again.
    onFrame(m_ticker.elapsed());
}

void ClearChatHeaderButton::pauseTicking() {
    // The time of this run is added before stopping, so the animation continues where it left off.
    m_shownFor += m_ticker.elapsed();
    m_ticker.stop();
}

void ClearChatHeaderButton::onFrame(std::chrono::milliseconds sinceStart) {
    static const QEasingCurve elasticOut(QEasingCurve::OutElastic);
    static const QEasingCurve easeInOut(QEasingCurve::InOutCubic);
    const std::chrono::milliseconds elapsed = m_shownFor + sinceStart;
    // Capped at 1, so the growth ends at full size however long the button is shown. The elastic
    // curve overshoots on the way, so m_scale can briefly exceed 1.
    const double appear = std::min(1.0, double(elapsed.count()) / double(kAppearDuration.count()));
    m_scale = elasticOut.valueForProgress(appear);
    if (appear >= 1) {
        m_ticker.setFrame(kGlowFrame);
    }
    if (isGlowAnimating()) {
        // Forwards, then backwards: a triangle wave of the half period, eased in and out.
        const qint64 period = 2 * kGlowHalfPeriod.count();
        // If the half period were 1000 ms, 2500 ms would give phase 500 and a rising 0.5, while
        // 1500 ms would give 2000 - 1500 = 500 and a falling 0.5.
        const qint64 phase = elapsed.count() % period;
        const double linear = double(phase < kGlowHalfPeriod.count() ? phase : period - phase) /
                              double(kGlowHalfPeriod.count());
        m_glow = easeInOut.valueForProgress(linear);
    } else {
        m_glow = 0;
        // Nothing moves once the button has grown in; the ticker waits for a change of the setting.
        if (appear >= 1 && m_ticker.isRunning()) {
            // The total is saved before the stop, so growth stays complete when the ticker starts
            // again.
            m_shownFor = elapsed;
            m_ticker.stop();
        }
    }
    update();
}

QRectF ClearChatHeaderButton::buttonRect() const {
    const QPointF center = QRectF(rect()).center();
    return {center.x() - kButtonWidth / 2.0, center.y() - kButtonHeight / 2.0, double(kButtonWidth),
            double(kButtonHeight)};
}

void ClearChatHeaderButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = buttonRect();

    // The glow: a soft halo of the primary colour, wider and brighter as it pulses.
    const double spread = 4 + (kGlowMargin - 4) * m_glow;
    for (int ring = 0; ring < 6; ++ring) {
        const double grow = spread * (ring + 1) / 6.0;
        QColor halo = colors.primary;
        // Six translucent pills overlap, and each wider one is fainter. At rest the innermost has
        // alpha 0.05 and the outermost a sixth of that, which makes a soft edge.
        halo.setAlphaF(float((0.05 + 0.1 * m_glow) * (1 - ring / 6.0)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        const QRectF haloRect = pill.adjusted(-grow, -grow, grow, grow);
        painter.drawRoundedRect(haloRect, haloRect.height() / 2, haloRect.height() / 2);
    }

    // Moving the centre to the origin and back makes the pill scale about its middle. The halo is
    // already drawn and does not scale, while the glyph and focus ring do.
    painter.translate(pill.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-pill.center());
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const double glyphSide = 18;
    ZunoGlyphs::paint(
        painter, ZunoGlyph::plus,
        QRectF(pill.center().x() - glyphSide / 2, pill.center().y() - glyphSide / 2, glyphSide, glyphSide),
        ZunoContextExtension::scaffoldBackgroundColor(this));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.onSurface, 1.5));
        const QRectF ring = pill.adjusted(-3, -3, 3, 3);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void ClearChatHeaderButton::mouseReleaseEvent(QMouseEvent* event) {
    // Testing the pill and not the whole widget keeps the glow margin from reacting. As the
    // release position counts, dragging off the pill before letting go cancels the click.
    if (event->button() == Qt::LeftButton && buttonRect().contains(event->position())) {
        clearChat();
    }
}

void ClearChatHeaderButton::clearChat() {
    HapticUtils::lightFeedback();
    detach(m_home->clearChat());
}
