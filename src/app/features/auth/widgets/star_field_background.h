#pragma once

#include "shared/utils/frame_ticker.h"

#include <QWidget>

#include <vector>

/// The sign-in screen's backdrop: a field of stars that twinkle, drawn at 30 % opacity over the whole
/// widget. The stars twinkle on a frame ticker that runs only while the widget is on screen, at the few
/// frames a second a slow twinkle needs. A frame repaints the whole widget: the stars are spread over all
/// of it, and a region of one square per star costs more to paint than the window, because the raster
/// engine clips every widget under it line by line, rectangle by rectangle.
class StarFieldBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr double kOpacity = 0.3;
    static constexpr int kStarCount = 140;
    static constexpr std::chrono::milliseconds kTwinkleFrame{200};

    explicit StarFieldBackground(QWidget* parent = nullptr, Clock& clock = Clock::system());

    bool isTwinkling() const { return m_ticker.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Star {
        /// Position as fractions of the widget's width and height.
        QPointF at;
        double radius = 1;
        /// Seconds per twinkle and where in it the star starts.
        double period = 3;
        double phase = 0;
    };

    std::vector<Star> m_stars;
    std::chrono::milliseconds m_elapsed{0};
    FrameTicker m_ticker;
};
