#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

/// The open state of the desktop sidebar and its 300 ms slide and fade.
class OverlayMenuController : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 300;
    static constexpr double kClosedOffset = -1.08;

    explicit OverlayMenuController(QObject* parent = nullptr);

    /// Creates the animation; until then the controller jumps between its ends.
    void initializeAnimations();

    bool isOpen() const { return m_isOpen; }
    /// The panel's horizontal offset in units of its own width: -1.08 closed, 0 open.
    double slideOffset() const;
    /// 0 closed, 1 open.
    double fadeValue() const;
    /// The animation's progress, 0 to 1.
    double progress() const { return m_progress; }

    void open();
    void close();
    void toggle();

Q_SIGNALS:
    /// isOpen changed.
    void changed();
    /// The animation moved.
    void animationTick();

private:
    void runTo(double end);

    bool m_isOpen = false;
    double m_progress = 0;
    QVariantAnimation* m_animation = nullptr;
    QEasingCurve m_slideCurve{QEasingCurve::InOutCubic};
    QEasingCurve m_fadeCurve{QEasingCurve::BezierSpline};
};
