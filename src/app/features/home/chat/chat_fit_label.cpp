/*
 * Draws one line of text at the largest whole pixel size, from the widget's own font downwards,
 * that fits the width. The fitted font and the cut text are worked out anew on each call, so a
 * resize leaves nothing stale.
 */
#include "features/home/chat/chat_fit_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ChatFitLabel::ChatFitLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChatFitLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

QFont ChatFitLabel::fittedFont() const {
    QFont fitted = font();
    // pixelSize() is -1 for a font set in points, so the resolved size is asked for instead.
    double size = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
    // A 12 px font tries 12, 11 and 10; 9 is then taken without a test, and shownText() cuts what
    // still does not fit.
    while (size > kLeastPixelSize) {
        fitted.setPixelSize(static_cast<int>(size));
        if (QFontMetricsF(fitted).horizontalAdvance(m_text) <= width()) {
            return fitted;
        }
        size -= 1;
    }
    fitted.setPixelSize(static_cast<int>(kLeastPixelSize));
    return fitted;
}

QString ChatFitLabel::shownText() const {
    return QFontMetricsF(fittedFont()).elidedText(m_text, Qt::ElideRight, width());
}

QSize ChatFitLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize ChatFitLabel::minimumSizeHint() const {
    // A width of 0 lets a layout squeeze the label, which makes the font shrink.
    return {0, sizeHint().height()};
}

void ChatFitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(fittedFont());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(m_alignment | Qt::AlignVCenter), shownText());
}
