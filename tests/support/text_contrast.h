#pragma once

// Readability of drawn text, measured on the rendered picture: what a user sees, whatever palette,
// style sheet or painter drew it.

#include "shared/utils/color_contrast.h"
#include "shared/widgets/zuno_button.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace TextContrast {

/// The least contrast a text needs against what is behind it (WCAG AA for body text).
inline constexpr double kLeast = 4.5;

/// The WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double ratio(const QColor& a, const QColor& b) {
    return ColorContrast::ratio(a, b);
}

/// The colour that covers most of `box` of `picture`: the ground a text in the box is drawn on.
inline QColor ground(const QImage& picture, const QRect& box) {
    QHash<QRgb, int> counts;
    QRgb most = 0;
    int mostCount = 0;
    const QRect inside = box & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (const int count = ++counts[pixel]; count > mostCount) {
                most = pixel;
                mostCount = count;
            }
        }
    }
    return QColor::fromRgb(most);
}

/// The contrast of the ink in `box` of `picture` against the box's ground: the ground is the colour that
/// covers most of the box, the ink the pixel that stands out from it most. 1 for a box with nothing drawn.
inline double inBox(const QImage& picture, const QRect& box) {
    const QColor behind = ground(picture, box);
    const QRect inside = box & picture.rect();
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, ratio(behind, picture.pixelColor(x, y)));
        }
    }
    return best;
}

/// The part of `widget` the user sees its text in, in its own coordinates; empty for a widget without a
/// shown text. Disabled controls are left out, as the contrast rule leaves them out.
inline QRect textBox(const QWidget* widget) {
    if (!widget->isEnabled()) {
        return {};
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text().trimmed().isEmpty() ? QRect() : label->contentsRect();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text().isEmpty() ? QRect() : edit->rect();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text().isEmpty() ? QRect() : button->rect();
    }
    if (const auto* button = qobject_cast<const ZunoButton*>(widget)) {
        return button->options().text.isEmpty() ? QRect() : button->captionRect().toAlignedRect();
    }
    return {};
}

/// Expects every shown text under `scope` (labels, buttons with captions, line edits, the kit's buttons)
/// to stand out from what is behind it by at least kLeast, measured in a picture of `scope`'s window;
/// `where` names the screen in the failure messages.
inline void expectReadable(QWidget* scope, const QString& where) {
    QWidget* window = scope->window();
    const double scale = window->devicePixelRatioF();
    const QImage picture = window->grab().toImage();
    QList<QWidget*> widgets = scope->findChildren<QWidget*>();
    widgets.prepend(scope);
    for (const QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(window)) {
            continue;
        }
        // Only what shows: a text scrolled out of its view or covered by its parent's edge is not read.
        const QRect shown = textBox(widget) & widget->visibleRegion().boundingRect();
        if (shown.isEmpty()) {
            continue;
        }
        const QRect inWindow(widget->mapTo(window, shown.topLeft()), shown.size());
        const QRect pixels(QPoint(int(inWindow.left() * scale), int(inWindow.top() * scale)),
                           QSize(int(inWindow.width() * scale), int(inWindow.height() * scale)));
        EXPECT_GE(inBox(picture, pixels), kLeast)
            << qPrintable(where) << ": " << qPrintable(widget->objectName()) << " \""
            << qPrintable(widget->accessibleName().isEmpty() ? widget->property("text").toString()
                                                             : widget->accessibleName())
            << "\" is hard to read on what is behind it";
    }
}

}  // namespace TextContrast
