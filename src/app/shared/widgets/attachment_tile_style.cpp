#include "shared/widgets/attachment_tile_style.h"

#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>

namespace AttachmentTileStyle {

QColor borderColor(const QWidget* context) {
    return withOpacity(ZunoContextExtension::colorScheme(context).outline, 0.3);
}

void paintBorder(QPainter& painter, const QRectF& box, const QWidget* context) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(context), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

void paintBox(QPainter& painter, const QRectF& box, const QWidget* context, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.isValid() ? fill
                                    : ZunoContextExtension::colorScheme(context).surfaceContainerHighest());
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.restore();
    paintBorder(painter, box, context);
}

QFont font(const QWidget* context, double size, int weight) {
    const ZunoTextStyle style =
        ZunoContextExtension::textTheme(context).bodySmall.withSize(size).withWeight(weight);
    return ZunoContextExtension::font(context, style);
}

QColor primaryColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).primary;
}

QColor onSurfaceColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onSurface;
}

QColor onSurfaceVariantColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onSurfaceVariant;
}

QColor outlineColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).outline;
}

QColor errorColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).error;
}

QColor onErrorContainerColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onErrorContainer;
}

QColor whiteColor(const QWidget*) {
    return Qt::white;
}

}  // namespace AttachmentTileStyle
