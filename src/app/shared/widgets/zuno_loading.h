#pragma once

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QImage>

#include <optional>

/// A circular spinner in a square of twice `size`, 40 × 40 when no size is given, read by a screen reader as
/// a progress bar "Loading...". It turns on the frames of FrameGrid while shown.
class ZunoLoading : public ZunoWidget {
    Q_OBJECT

public:
    explicit ZunoLoading(std::optional<double> size = std::nullopt, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    bool isTurning() const { return m_spin.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameTicker m_spin;
    double m_degrees = 0;
    std::optional<QColor> m_color;
    // The arc at rest, in the colour it was drawn in.
    QImage m_arc;
    QColor m_arcColor;
};
