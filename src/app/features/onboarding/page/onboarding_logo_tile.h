#pragma once

#include "features/onboarding/page/eased_transition.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class Clock;

/// The welcome page's logo tile: a black rounded square holding the logo, which tilts towards the
/// pointer by up to kMaxTilt degrees with a white sheen and a grey shadow that follow the tilt, and
/// settles back when the pointer leaves.
class OnboardingLogoTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTileSize = 140;
    static constexpr double kMaxTilt = 10;
    static constexpr std::chrono::milliseconds kSettle{300};

    explicit OnboardingLogoTile(Clock& clock, QWidget* parent = nullptr);

    /// The tile's rotation in degrees: x about the horizontal axis, y about the vertical one.
    QPointF tilt() const { return m_tilt * m_strength.value(); }
    /// Where the tile sits in the widget, which leaves room for the shadow.
    QRectF tileRect() const;
    bool isSettling() const { return m_strength.isRunning(); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;
    // The direction of the tilt at full strength, and the strength, which falls to 0 as the tile settles.
    QPointF m_tilt;
    QPointF m_pointer;
    EasedTransition m_strength;
};
