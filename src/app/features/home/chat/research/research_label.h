#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

/// A label of the research views in `font` and `color`.
inline QLabel* researchLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
