#include "features/account/widgets/account_label_style.h"

#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>

void styleAccountLabel(QLabel* label, const QWidget* context, const ZunoTextStyle& style,
                       const QColor& color) {
    label->setFont(ZunoContextExtension::font(context, style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

namespace {

// Paints itself in the outline colour of the theme it stands in, so it follows a change of theme.
class AccountDividerLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ZunoContextExtension::colorScheme(this).outlineVariant);
    }
};

}  // namespace

QWidget* accountDivider(QWidget* parent) {
    auto* line = new AccountDividerLine(parent);
    line->setObjectName(QStringLiteral("accountDivider"));
    line->setFixedHeight(1);
    return line;
}
