#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

/// Gives `label` (a QLabel, or any widget that draws its text in the window-text role) `color`.
inline void setLabelTextColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

/// Gives `label` `font` and `color`.
inline void styleLabel(QWidget* label, const QFont& font, const QColor& color) {
    label->setFont(font);
    setLabelTextColor(label, color);
}
