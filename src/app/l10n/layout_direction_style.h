#pragma once

#include <QProxyStyle>

/// The application's style with one change: a label's leading or trailing alignment follows its layout
/// direction, also for a text written left to right. A plain QLabel aligns by its text's own direction,
/// so an English name in a right-to-left layout would otherwise hug the left edge.
class LayoutDirectionStyle : public QProxyStyle {
    Q_OBJECT

public:
    /// Makes this the application's style over the current one; does nothing when it already is.
    static void install();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    explicit LayoutDirectionStyle(QStyle* base);
};
