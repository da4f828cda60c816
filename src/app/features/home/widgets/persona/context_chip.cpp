/*
 * Draws one context as a rounded, tinted pill with a type icon, a name and a close icon. The
 * constructor makes the parts and leaves the name's text to applyTheme(), because where the name
 * is cut depends on the theme's font. The full name stays in m_context, so a later theme change
 * can measure it afresh.
 */
#include "features/home/widgets/persona/context_chip.h"

#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

ContextChip::ContextChip(ContextModel context, std::function<void()> onRemove, QWidget* parent)
    : ZunoWidget(parent), m_context(std::move(context)) {
    setObjectName(QStringLiteral("contextChip"));
    setFixedHeight(kHeight);
    // Reads m_context rather than the parameter, which has already been moved from. The tooltip
    // gives the whole name when the label shows a cut one.
    setToolTip(plainToolTip(m_context.name));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(6);
    ZunoSVGIcon::Options typeOptions;
    typeOptions.size = 16;
    typeOptions.glyph = glyphOf(m_context.type);
    m_typeIcon = new ZunoSVGIcon(typeOptions, this);
    m_typeIcon->setObjectName(QStringLiteral("contextChipTypeIcon"));
    row->addWidget(m_typeIcon);

    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("contextChipName"));
    row->addWidget(m_name);

    ZunoSVGIcon::Options closeOptions;
    closeOptions.size = 16;
    closeOptions.glyph = ZunoGlyph::close;
    // The callback moves into the icon and the chip keeps no copy, so it lives as long as the icon
    // does.
    closeOptions.onTap = std::move(onRemove);
    closeOptions.cursor = Qt::PointingHandCursor;
    m_close = new ZunoSVGIcon(closeOptions, this);
    m_close->setObjectName(QStringLiteral("contextChipClose"));
    m_close->setToolTip(QStringLiteral("Remove"));
    row->addWidget(m_close);
    applyTheme();
}

ZunoGlyph ContextChip::glyphOf(ContextType type) {
    switch (type) {
        case ContextType::url:
            return ZunoGlyph::link;
        case ContextType::file:
            return ZunoGlyph::document;
        case ContextType::text:
            break;
    }
    // Text takes this return by leaving the switch, and so would a value outside the three kinds.
    return ZunoGlyph::textFields;
}

void ContextChip::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodySmall);
    m_name->setFont(font);
    const QFontMetricsF metrics(font);
    // Always cuts from the full name, not from the label's present text, so a smaller font can
    // bring back letters that a larger one had hidden.
    const QString elided = metrics.elidedText(m_context.name, Qt::ElideRight, kMaxNameWidth);
    m_name->setText(elided);
    // Rounds up and adds a pixel so that the fractional width does not clip the last letter: an
    // advance of 83.2 gives 84 + 1 = 85.
    m_name->setFixedWidth(int(std::ceil(metrics.horizontalAdvance(elided))) + 1);
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, colors.onSurface);
    m_name->setPalette(palette);
    m_typeIcon->setColor(colors.primary);
    m_close->setColor(colors.onSurfaceVariant);
    update();
}

void ContextChip::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.colorScheme.primary;
    fill.setAlphaF(0.12f);
    QColor border = theme.colorScheme.primary;
    border.setAlphaF(0.45f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // Half a pixel of inset centres the 1-wide border inside the widget, so its outer half is not
    // clipped. A radius of 16 on a height of 32 makes the ends round.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
