#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;

/// A slider whose active track is a travelling wave, in indigo (error red when the value is flagged
/// invalid and the theme has no extra colours). It shows its value clamped to [minimum, maximum]; a
/// disabled slider ignores the pointer and shows no halo.
class ZunoSlider : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        double value = 0;
        std::function<void(double)> onChanged;
        double minimum = 0;
        double maximum = 1;
        std::optional<int> divisions;
        QString label;
        bool enabled = true;
        bool valid = true;
        double amplitude = 2.5;
        double wavelength = 8;
        double speed = 0.12;
    };

    explicit ZunoSlider(Options options, QWidget* parent = nullptr);

    void setValue(double value);
    void setValid(bool valid);
    /// The value the slider shows.
    double shownValue() const;
    /// The value a pointer at `x` picks, snapped to the divisions.
    double valueAt(double x) const;

    QColor activeColor() const;
    QColor haloColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF track() const;
    void drag(double x);

    Options m_options;
    bool m_dragging = false;
    QVariantAnimation* m_phase = nullptr;
};
