#include "l10n/layout_direction_style.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

LayoutDirectionStyle::LayoutDirectionStyle(QStyle* base) : QProxyStyle(base) {}

void LayoutDirectionStyle::install() {
    if (qobject_cast<LayoutDirectionStyle*>(QApplication::style())) {
        return;
    }
    // The base style is taken over, so the one the application had keeps drawing everything.
    QApplication::setStyle(new LayoutDirectionStyle(QApplication::style()));
}

void LayoutDirectionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                        const QPalette& palette, bool enabled, const QString& text,
                                        QPalette::ColorRole textRole) const {
    const QPaintDevice* device = painter->device();
    const auto* label = device && device->devType() == QInternal::Widget
                            ? qobject_cast<const QLabel*>(static_cast<const QWidget*>(device))
                            : nullptr;
    // A label hands over its alignment already resolved against its text's direction; a text written
    // left to right in a right-to-left layout is the one case where that differs from the layout's.
    if (label && label->isRightToLeft() && (flags & Qt::TextForceLeftToRight) &&
        !(label->alignment() & Qt::AlignAbsolute)) {
        const int horizontal = flags & (Qt::AlignLeft | Qt::AlignRight);
        if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight) {
            flags = (flags & ~horizontal) | (horizontal ^ (Qt::AlignLeft | Qt::AlignRight));
        }
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}
