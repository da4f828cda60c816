#pragma once

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include <functional>
#include <utility>

class OnScreenWatch;
class QVariantAnimation;
struct ZunoColorScheme;

/// The input bar's send button, drawn in code: an arrow in a slowly turning ring ("Rotate-loop", always
/// playing) and, while the bar is busy or a picker is open, a burst of particles around it ("Showers"),
/// when it also takes no taps. The loops pause while the button is not on screen, and the ring moves in
/// steps of kRingStepMs, the rate a slow turn needs, repainting only then.
class SendButtonWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 48;
    static constexpr int kRotateLoopMs = 6000;
    static constexpr int kRingStepMs = 100;
    static constexpr int kShowersLoopMs = 1200;
    static constexpr int kParticleCount = 10;

    explicit SendButtonWidget(std::function<void()> onTap, QWidget* parent = nullptr);

    /// Busy: the chat's last answer is loading, or a file picker is open.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool isRotateLoopPlaying() const;
    bool isShowersPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();
    void playWhileOnScreen(bool onScreen);
    /// The disc and the arrow, which stay still under the turning ring.
    QImage face(qreal ratio, const ZunoColorScheme& colors) const;

    std::function<void()> m_onTap;
    bool m_busy = false;
    FrameTicker m_ring;
    std::chrono::milliseconds m_ringMs{0};
    QVariantAnimation* m_showers = nullptr;
    OnScreenWatch* m_onScreen = nullptr;
    // The face and the ring at rest, drawn once in the theme's primary and surface colours.
    QImage m_face;
    QImage m_ringPicture;
    std::pair<QColor, QColor> m_faceColors;
};
