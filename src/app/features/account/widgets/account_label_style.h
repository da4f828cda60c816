#pragma once

#include <QColor>

class QLabel;
class QWidget;
class ZunoTextStyle;

/// Sets `label`'s font to `style` under the theme of `context` and its text colour to `color`.
void styleAccountLabel(QLabel* label, const QWidget* context, const ZunoTextStyle& style,
                       const QColor& color);

/// A thin line in the theme's outline colour between rows of a list.
QWidget* accountDivider(QWidget* parent);
