#pragma once

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>

class Clock;

/// The loading placeholder of network pictures: a 40 × 40 box in `surface` with a band of the highlight
/// colour sweeping across it once every 1.5 s while it is shown.
class ZunoShimmer : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 40;
    static constexpr std::chrono::milliseconds kPeriod{1500};

    explicit ZunoShimmer(QWidget* parent = nullptr, Clock& clock = Clock::system());

    QColor baseColor() const;
    QColor highlightColor() const;
    /// Where the band is within its sweep, from 0 to 1.
    double phase() const { return m_phase; }
    bool isRunning() const { return m_ticker.isRunning(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameTicker m_ticker;
    double m_phase = 0;
};
