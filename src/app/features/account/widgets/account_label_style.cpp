#include "features/account/widgets/account_label_style.h"

#include "start/theme/zuno_context_extension.h"

#include <QFrame>
#include <QLabel>

void styleAccountLabel(QLabel* label, const QWidget* context, const ZunoTextStyle& style,
                       const QColor& color) {
    label->setFont(ZunoContextExtension::font(context, style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QWidget* accountDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("accountDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    const QColor outline = ZunoContextExtension::colorScheme(parent).outlineVariant;
    palette.setColor(QPalette::Window, outline);
    line->setPalette(palette);
    return line;
}
