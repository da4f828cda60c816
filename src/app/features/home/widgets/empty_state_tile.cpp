/*
 * Implements the shared click handling and glass painting of the empty-state tiles. A mouse
 * release and an accessibility activation both end in press, which gives the haptic and then runs
 * the action.
 */
#include "features/home/widgets/empty_state_tile.h"

#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/liquid_glass.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>

EmptyStateTile::EmptyStateTile(std::function<void()> onTap, QWidget* parent)
    : ZunoWidget(parent), m_onTap(std::move(onTap)) {
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without an action the tile is not announced as a button, so press, which calls m_onTap
    // unchecked, is reachable only when there is one.
    if (m_onTap) {
        AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
    }
}

void EmptyStateTile::paintGlass(QPainter& painter, const QWidget* context, const QRectF& face,
                                double radius) {
    const ZunoThemeData& theme = ZunoContextExtension::theme(context);
    LiquidGlassSettings glass;
    glass.glassColor = withOpacity(theme.colorScheme.surface, 0.6);
    LiquidGlass::paint(painter, face, radius, glass, theme.colorScheme.primary);
}

void EmptyStateTile::mouseReleaseEvent(QMouseEvent* event) {
    // Only the release is examined, so letting go outside the tile cancels the click.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
    }
}

void EmptyStateTile::press() {
    HapticUtils::lightFeedback();
    m_onTap();
}
