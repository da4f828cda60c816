/*
 * Paints a rounded card behind a vertical layout that subclasses fill through column(). The
 * setters store their values and request a repaint. Theme colours are looked up while painting, so
 * a theme change needs no more than a repaint to show.
 */
#include "features/discovery/widgets/transcription_card_frame.h"

#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QVBoxLayout>

TranscriptionCardFrame::TranscriptionCardFrame(QWidget* parent) : ZunoWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(12);
}

void TranscriptionCardFrame::setTint(std::optional<QColor> color, double opacity) {
    m_tint = std::move(color);
    m_tintOpacity = opacity;
    update();
}

// The width affects painting alone; the layout margins stay at kPadding, so a thicker border does
// not shift the rows.
void TranscriptionCardFrame::setBorder(std::optional<QColor> color, double width) {
    m_border = std::move(color);
    m_borderWidth = width;
    update();
}

QColor TranscriptionCardFrame::fillColor() const {
    const QColor surface = ZunoContextExtension::colorScheme(this).surface;
    if (!m_tint) {
        return surface;
    }
    return blendOver(*m_tint, surface, m_tintOpacity);
}

void TranscriptionCardFrame::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of it would fall outside the widget. A width of 2
    // moves every edge in by 1.
    const double inset = m_borderWidth / 2;
    painter.setPen(
        QPen(m_border.value_or(ZunoContextExtension::colorScheme(this).outlineVariant), m_borderWidth));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}
