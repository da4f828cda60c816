/*
 * Builds a dashed, rounded box around an icon and a message. The constructor creates the children
 * and the layout once, then calls applyTheme, which sets the text, font and colours and can run
 * again without rebuilding anything. paintEvent reads the colour scheme itself and draws just the
 * border.
 */
#include "shared/widgets/empty_state_widget.h"

#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

EmptyStateWidget::EmptyStateWidget(std::optional<QString> message, int padding, bool centered,
                                   QWidget* parent)
    : ZunoWidget(parent), m_message(std::move(message)) {
    setObjectName(QStringLiteral("emptyState"));
    setSizePolicy(QSizePolicy::Expanding, centered ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    // A box that isn't centred adds 24 to the padding: padding 0 gives margins of 24, while a
    // centred box keeps 0.
    const int body = padding + (centered ? 0 : 24);
    outer->setContentsMargins(body, body, body, body);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    ZunoSVGIcon::Options icon;
    icon.size = 24;
    icon.glyph = ZunoGlyph::inbox;
    m_icon = new ZunoSVGIcon(icon, this);
    row->addWidget(m_icon);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("emptyStateMessage"));
    m_text->setWordWrap(true);
    row->addWidget(m_text);
    row->addStretch(1);
    if (centered) {
        outer->addStretch(1);
    }
    outer->addLayout(row);
    if (centered) {
        outer->addStretch(1);
    }
    // Has to come last, as applyTheme dereferences m_text and m_icon.
    applyTheme();
}

QString EmptyStateWidget::shownMessage() const {
    return m_text->text();
}

void EmptyStateWidget::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QColor tint = scheme.surfaceTint.isValid() ? scheme.surfaceTint : scheme.primary;
    // Only an absent message gets the default; an empty string passed in is shown as it is.
    m_text->setText(m_message.value_or(kitTexts(this).nothingToShow()));
    m_text->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name(QColor::HexArgb)));
    m_icon->setColor(tint);
    update();
}

void EmptyStateWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPen pen(scheme.outline.isValid() ? scheme.outline : scheme.onBackground, 1.0);
    pen.setDashPattern({4.0, 4.0});
    // Flat caps keep dashes and gaps at 4 px; Qt's default square cap would lengthen each dash at
    // both ends.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1 px line inside the widget: at 200 x 80 it runs from 0.5 to
    // 199.5 and 79.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
