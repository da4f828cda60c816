/*
 * Computes where a window belongs on a screen and slides it there. placedFrame is pure geometry on
 * outer frames; moveToPosition supplies the current frame, animates from it to the target and
 * converts each step into the client size that Qt expects. The decorations are measured once,
 * before the animation starts, and used for all its steps.
 */
#include "host/general/window_placement.h"

#include "platform/desktop/x11_workspace.h"

#include <QEasingCurve>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

namespace {

constexpr double kPlacementMargin = 3.0;
constexpr int kPlacementAnimationMs = 300;

}  // namespace

// The edge and centered positions take the full available height and ignore the given one; the
// corners keep the size. For a 400 × 300 frame on a 1920 × 1080 area at the origin, bottomRight
// gives x = 1920 - 400 - 3 = 1517 and y = 1080 - 300 - 3 = 777.
QRectF placedFrame(const QRectF& available, const QSizeF& size, WindowPosition position) {
    const double w = size.width();
    const double h = size.height();
    const double right = available.right() - w - kPlacementMargin;
    const double left = available.left() + kPlacementMargin;
    const double top = available.top() + kPlacementMargin;
    const double bottom = available.bottom() - h - kPlacementMargin;
    switch (position) {
        case WindowPosition::rightEdge:
            return {right, available.top(), w, available.height()};
        case WindowPosition::leftEdge:
            return {left, available.top(), w, available.height()};
        case WindowPosition::centered:
            return {available.center().x() - w / 2, available.top(), w, available.height()};
        case WindowPosition::topRight:
            return {right, top, w, h};
        case WindowPosition::topLeft:
            return {left, top, w, h};
        case WindowPosition::bottomRight:
            return {right, bottom, w, h};
        case WindowPosition::bottomLeft:
            return {left, bottom, w, h};
    }
    return {available.topLeft(), size};
}

void moveToPosition(QWidget* window, QScreen* screen, WindowPosition position) {
    if (!window || !screen) {
        return;
    }
    // Right after a window shows again Qt may not know its decorations yet and takes the window for
    // its own frame; the window manager's frame is the one on the screen.
    X11Workspace& workspace = X11Workspace::shared();
    const auto id = static_cast<X11Workspace::WindowId>(window->winId());
    const std::optional<QRect> managedFrame = workspace.windowFrame(id);
    const std::optional<QMargins> extents = workspace.frameExtents(id);
    // Frame and extents are used only as a pair; mixing one from the window manager with one from
    // Qt could give margins that do not fit the frame.
    const bool managed = managedFrame && extents;
    const QRect start = managed ? *managedFrame : window->frameGeometry();
    const QMargins decorations =
        managed ? *extents
                : QMargins(window->geometry().left() - start.left(), window->geometry().top() - start.top(),
                           start.right() - window->geometry().right(),
                           start.bottom() - window->geometry().bottom());
    const QRect target =
        placedFrame(QRectF(screen->availableGeometry()), QSizeF(start.size()), position).toRect();
    // The window is the parent, so destroying it midway also ends the animation.
    auto* animation = new QVariantAnimation(window);
    animation->setObjectName(QStringLiteral("windowPlacementAnimation"));
    animation->setDuration(kPlacementAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(start);
    animation->setEndValue(target);
    // A window's position is its frame's; its size is its client area's.
    QObject::connect(animation, &QVariantAnimation::valueChanged, window,
                     [window, decorations](const QVariant& value) {
                         const QRect frame = value.toRect();
                         window->move(frame.topLeft());
                         // With a 30-pixel title bar, a 400 × 300 frame needs a 400 × 270 client
                         // area; resizing to the frame's size would leave the window 30 pixels too
                         // tall.
                         window->resize(frame.size().shrunkBy(decorations));
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
