#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

class OffsetNotifier;

/// A grid of small dots behind `child` (which fills it) that moves with the shift of `shift`, wrapping
/// every `spacing`; pages set the shift from their scrolling so the dots travel with the content.
class DotBackground : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        QWidget* child = nullptr;
        QColor dotColor = QColor::fromRgbF(1, 1, 1, 0.1f);
        QColor backgroundColor = Qt::transparent;
        double spacing = 20;
        double dotRadius = 0.8;
        QPointF offset;
        OffsetNotifier* shift = nullptr;
    };

    explicit DotBackground(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }

    /// The centres of the dots drawn on a canvas of `size` for `shift`.
    static QList<QPointF> dotCenters(QSizeF size, double spacing, double radius, QPointF shift);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The dots for the widget's size, one spacing larger each way, drawn once and then moved by the
    /// shift: a scroll repaints one picture instead of every dot.
    const QPixmap& dotLayer();

    Options m_options;
    QPixmap m_layer;
};
