#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

/// A picture centred and scaled to fit, which the user zooms (wheel, pinch, double click to reset) between
/// `kMinScale` and `kMaxScale` times the fitted size and pans by dragging, never past its own edges.
class ZoomableImageView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4.0;

    explicit ZoomableImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

    /// The zoom over the fitted size.
    double scale() const { return m_scale; }
    /// How far the picture's centre sits from the view's centre.
    QPointF offset() const { return m_offset; }
    /// Where the picture is drawn now.
    QRectF imageRect() const;

    /// Zooms by `factor` (within the limits), keeping the picture point under `anchor` in place.
    void zoomBy(double factor, const QPointF& anchor);
    void panBy(const QPointF& delta);
    void resetView();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF fittedSize() const;
    void clampOffset();

    QImage m_image;
    double m_scale = 1.0;
    QPointF m_offset;
    std::optional<QPointF> m_dragFrom;
};
