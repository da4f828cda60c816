#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QPainter;
class QRectF;

/// A pressable tile of the chat's empty states: a left click released inside it runs its action after
/// a light haptic. Without an action it keeps the arrow cursor and ignores clicks.
class EmptyStateTile : public ZunoWidget {
public:
    EmptyStateTile(std::function<void()> onTap, QWidget* parent);

    /// The states' glass face over `face`: the surface at 60 % lit in the primary colour of `context`.
    static void paintGlass(QPainter& painter, const QWidget* context, const QRectF& face, double radius);

protected:
    bool hasAction() const { return bool(m_onTap); }

    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();

    std::function<void()> m_onTap;
};
