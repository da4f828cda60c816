#pragma once

#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QWidget>

/// Paints `widget` as the editor's small floating cards: rounded by 8, in the theme's surface variant
/// with a hairline edge.
inline void paintEditorCard(QWidget* widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(widget);
    painter.setPen(colors.outlineVariant);
    painter.setBrush(colors.surfaceVariant);
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
