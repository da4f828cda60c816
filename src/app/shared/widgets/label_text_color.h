#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

/// Gives `label` (a QLabel, or any widget that draws its text in the window-text role) `color`.
inline void setLabelTextColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
