#pragma once

#include "shared/utils/frame_ticker.h"

#include <QRegion>
#include <QWidget>

#include <vector>

/// The sign-in screen's backdrop: a field of stars that twinkle, drawn at 30 % opacity over the whole
/// widget. The stars twinkle on a frame ticker that runs only while the widget is on screen, and each
/// frame repaints the stars alone, at the few frames a second a slow twinkle needs.
class StarFieldBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr double kOpacity = 0.3;
    static constexpr int kStarCount = 140;
    static constexpr std::chrono::milliseconds kTwinkleFrame{100};

    explicit StarFieldBackground(QWidget* parent = nullptr, Clock& clock = Clock::system());

    bool isTwinkling() const { return m_ticker.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Star {
        /// Position as fractions of the widget's width and height.
        QPointF at;
        double radius = 1;
        /// Seconds per twinkle and where in it the star starts.
        double period = 3;
        double phase = 0;
    };

    QRegion starsRegion() const;

    std::vector<Star> m_stars;
    /// What a frame repaints: the stars' squares at the widget's size.
    QRegion m_starsRegion;
    std::chrono::milliseconds m_elapsed{0};
    FrameTicker m_ticker;
};
