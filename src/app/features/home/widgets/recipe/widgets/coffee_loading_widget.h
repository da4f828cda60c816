#pragma once

#include "shared/utils/frame_ticker.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;

/// What the preview shows while a picture is being made: a painted cup of coffee that steams, with coffee
/// beans drifting up around it that pop when clicked, and the kit's spinner with "We are COOOOKING ✨"
/// over its lower edge. It moves only while it can be seen.
class CoffeeLoadingWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 25;
    static constexpr int kBeanCount = 9;
    static constexpr std::chrono::milliseconds kFrame{33};
    /// How long a popped bean stays away.
    static constexpr std::chrono::milliseconds kRespawn{1500};

    explicit CoffeeLoadingWidget(QWidget* parent = nullptr, Clock& clock = Clock::system());

    bool isAnimating() const { return m_ticker.isRunning(); }
    /// The centres of the beans that are not popped, in the widget's coordinates.
    QList<QPointF> beanCenters() const;
    int poppedBeans() const { return m_popped; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Bean {
        double x = 0.5;
        double y = 0.5;
        double speed = 0.05;
        double phase = 0;
        double size = 1;
        std::optional<std::chrono::milliseconds> poppedAt;
    };

    QPointF centreOf(const Bean& bean) const;
    /// The bean a click at `position` pops, or null.
    Bean* beanAt(QPointF position);
    void showHandOverBean(QPointF position);
    double beanRadius(const Bean& bean) const;
    void paintCup(QPainter& painter) const;
    void paintBean(QPainter& painter, const Bean& bean) const;

    QList<Bean> m_beans;
    std::chrono::milliseconds m_elapsed{0};
    int m_popped = 0;
    FrameTicker m_ticker;
};
