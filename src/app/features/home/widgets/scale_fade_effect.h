#pragma once

#include <QGraphicsEffect>
#include <QTransform>

/// Draws a widget scaled about a point of its edge and faded, for the grow-and-fade transitions of the
/// floating panels and the attachment cards. The widget keeps its geometry and its input; only its
/// picture changes. At scale 1 and full opacity it draws the widget untouched.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    /// `pivot` names the point of the widget's rectangle that stays put (for example bottom | hcentre).
    explicit ScaleFadeEffect(Qt::Alignment pivot, QObject* parent = nullptr);

    void setProgress(double scale, double opacity);
    void setPivot(Qt::Alignment pivot);
    /// A second scale and fade around this one, about `pivot` in the widget's coordinates: that of a
    /// container that grows and fades as a whole. Effects on a widget and on one of its ancestors cannot
    /// be nested (both would paint the same device at once), so the inner widget's effect draws both.
    void setOuterProgress(double scale, double opacity, const QPointF& pivot);
    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }
    bool isIdentity() const {
        return m_scale == 1.0 && m_opacity >= 1.0 && m_outerScale == 1.0 && m_outerOpacity >= 1.0;
    }

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointF pivotOf(const QRectF& rect) const;
    /// The outer scale and this one, for a picture whose rectangle is `source`.
    QTransform transformFor(const QRectF& source) const;

    Qt::Alignment m_pivot;
    double m_scale = 1.0;
    double m_opacity = 1.0;
    double m_outerScale = 1.0;
    double m_outerOpacity = 1.0;
    QPointF m_outerPivot;
};
