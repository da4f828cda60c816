#pragma once

#include <QAbstractButton>

class QVariantAnimation;

/// A painted button that shrinks to 95 % while pressed (150 ms, ease-in-out) and plays the light haptic
/// on a click. Subclasses paint their content into the unscaled rectangle.
class PressScaleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PressScaleButton(QWidget* parent = nullptr);

    double pressScale() const { return m_pressScale; }

protected:
    virtual void paintContent(QPainter& painter, const QRectF& box) = 0;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVariantAnimation* m_pressAnimation;
    double m_pressScale = 1.0;
};
