#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QString>

#include <functional>

class QPainter;
class QVariantAnimation;
class ZunoLoading;

/// The sign-in screen's provider button: 52 high, rounded by 12, a 1-wide border, the provider's mark
/// (or a spinner while loading), a gap of 12 and the label. Pressing shrinks it to 0.95 in 150 ms; a
/// tap plays the light haptic and runs the action once. Disabled or loading, it ignores the pointer.
class SocialLoginButton : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 52;
    static constexpr double kRadius = 12;
    static constexpr int kIconSize = 24;
    static constexpr int kIconGap = 12;
    static constexpr double kPressedScale = 0.95;
    static constexpr int kPressMs = 150;

    /// Draws the provider's mark filling the given square.
    using IconPainter = std::function<void(QPainter& painter, const QRectF& box)>;

    struct Options {
        QString label;
        IconPainter icon;
        std::function<void()> onPressed;
        bool enabled = true;
        bool loading = false;
        QColor backgroundColor = Qt::transparent;
        QColor textColor = Qt::white;
        QColor borderColor = Qt::white;
    };

    explicit SocialLoginButton(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setEnabledAndLoading(bool enabled, bool loading);
    void setColors(const QColor& background, const QColor& text, const QColor& border);
    bool isPressed() const { return m_pressed; }
    double scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool reactsToTaps() const { return m_options.enabled && !m_options.loading; }
    void resetPress();
    void placeSpinner();

    Options m_options;
    bool m_pressed = false;
    double m_scale = 1.0;
    QVariantAnimation* m_press = nullptr;
    ZunoLoading* m_spinner = nullptr;
};
