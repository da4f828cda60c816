#pragma once

#include <QImage>
#include <QProxyStyle>

class QScrollBar;

/// The application's style for one scroll bar, drawing the bar's groove from a picture kept for its size
/// and look: a scrolled list repaints its bar on every step, and the groove, the tall part of it, stays
/// the same. The handle and the buttons are drawn as the application's style draws them.
class CachedGrooveStyle : public QProxyStyle {
    Q_OBJECT

public:
    /// Gives `bar` a style of its own, owned by the bar.
    static void install(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    CachedGrooveStyle();

    mutable QImage m_groove;
    mutable QString m_grooveKey;
};
