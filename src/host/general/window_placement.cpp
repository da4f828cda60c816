#include "host/general/window_placement.h"

#include <QEasingCurve>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

namespace {

constexpr double kPlacementMargin = 3.0;
constexpr int kPlacementAnimationMs = 300;

}  // namespace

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
    const QRect start = window->frameGeometry();
    const QRect target =
        placedFrame(QRectF(screen->availableGeometry()), QSizeF(start.size()), position).toRect();
    // Qt places a window by its client area; the frame's decorations stay around it.
    const QMargins decorations(
        window->geometry().left() - start.left(), window->geometry().top() - start.top(),
        start.right() - window->geometry().right(), start.bottom() - window->geometry().bottom());
    auto* animation = new QVariantAnimation(window);
    animation->setObjectName(QStringLiteral("windowPlacementAnimation"));
    animation->setDuration(kPlacementAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(start);
    animation->setEndValue(target);
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, window,
        [window, decorations](const QVariant& frame) { window->setGeometry(frame.toRect() - decorations); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
