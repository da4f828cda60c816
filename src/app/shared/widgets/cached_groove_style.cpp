/*
 * Draws a scroll bar in two passes: the groove from a kept image, then the other parts through the
 * base style. The image is redrawn only when its key, made of size, pixel ratio, state and
 * palette, changes. Painters that scale, rotate or shift by part of a pixel bypass the image
 * altogether.
 */
#include "shared/widgets/cached_groove_style.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// Reads the rows as QRgb, so the image must have a 32-bit format.
bool isOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; })) {
            return false;
        }
    }
    return true;
}

// The name of the style that draws the application, also under a proxy of it.
QString applicationStyleName() {
    const QStyle* style = QApplication::style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) {
        style = proxy->baseStyle();
    }
    return style->name();
}

}  // namespace

// A fresh base style is created by name because QProxyStyle takes ownership of its base, and the
// application's own style must not end up owned by one scroll bar.
CachedGrooveStyle::CachedGrooveStyle() : QProxyStyle(QStyleFactory::create(applicationStyleName())) {}

void CachedGrooveStyle::install(QScrollBar* bar) {
    auto* style = new CachedGrooveStyle;
    // QWidget::setStyle() does not take ownership, so the parent is what frees the style with its
    // bar.
    style->setParent(bar);
    bar->setStyle(style);
}

void CachedGrooveStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const QTransform& transform = painter->worldTransform();
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove) || bar->rect.isEmpty() ||
        transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const double ratio = painter->device()->devicePixelRatio();
    // The position is left out, as the groove is painted at the origin and placed when drawn.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                            .arg(bar->rect.width())
                            .arg(bar->rect.height())
                            .arg(ratio)
                            .arg(int(bar->orientation))
                            .arg(int(bar->state))
                            .arg(int(bar->direction))
                            .arg(int(bar->activeSubControls))
                            .arg(bar->palette.cacheKey());
    if (key != m_grooveKey) {
        m_grooveKey = key;
        // Sized in device pixels: a bar of 12 by 400 at ratio 2 gets an image of 24 by 800.
        m_groove = QImage(bar->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_groove.setDevicePixelRatio(ratio);
        m_groove.fill(Qt::transparent);
        QStyleOptionSlider groove = *bar;
        groove.rect.moveTo(0, 0);
        groove.subControls = SC_ScrollBarGroove;
        QPainter groovePainter(&m_groove);
        QProxyStyle::drawComplexControl(control, &groove, &groovePainter, widget);
        groovePainter.end();
        // An opaque groove is copied line by line instead of blended.
        if (isOpaque(m_groove)) {
            m_groove.convertTo(QImage::Format_RGB32);
        }
    }
    painter->drawImage(bar->rect.topLeft(), m_groove);
    QStyleOptionSlider rest = *bar;
    // Clearing the groove bit asks the base style for the remaining parts only, on top of the
    // image.
    rest.subControls &= ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}
