/*
 * Paints a pill-shaped toggle whose selection is held in two forms. m_selected flips at once and
 * decides the label weight, the glyph colour and the accessibility texts, while m_selection runs
 * between 0 and 1 and blends the fill and border. A click changes neither: it emits a request, and
 * the chip moves when its owner answers with setSelected.
 */
#include "features/home/widgets/models/filter_chip.h"

#include "features/home/widgets/models/modality_style.h"

#include "start/theme/zuno_context_extension.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kFilterChipGlyphSize = 14;
constexpr int kFilterChipGlyphGap = 4;
constexpr int kFilterChipPaddingX = 12;
constexpr int kFilterChipHeight = 32;
constexpr int kFilterChipFillAlpha = 60;

// Blends linearly per channel, alpha included: from 0.2 to 1.0 at t = 0.6 gives 0.2 + 0.8 * 0.6 =
// 0.68. t must stay within 0 to 1 so the channels remain valid for fromRgbF.
QColor mixFilterChipColors(const QColor& from, const QColor& to, double t) {
    const auto channel = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

}  // namespace

FilterChip::FilterChip(OutputModality modality, bool selected, QWidget* parent)
    : PressScaleButton(parent),
      m_modality(modality),
      m_selected(selected),
      m_selectionAnimation(new QVariantAnimation(this)),
      m_selection(selected ? 1.0 : 0.0) {
    setObjectName(QStringLiteral("filterChip_") + toString(modality));
    setText(label(modality));
    m_selectionAnimation->setDuration(200);
    m_selectionAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_selectionAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_selection = value.toDouble();
        update();
    });
    // Asks for the opposite of the current state and leaves m_selected alone, so a request the
    // owner ignores leaves the chip as it was.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT selectionRequested(!m_selected); });
    describeForAssistiveTechnologies();
}

void FilterChip::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    m_selectionAnimation->stop();
    // A hidden chip jumps to its end state, so it doesn't play a stale transition when it is shown
    // later.
    if (!isVisible()) {
        m_selection = selected ? 1.0 : 0.0;
        describeForAssistiveTechnologies();
        updateGeometry();
        return;
    }
    // Starts from the current blend, not from 0 or 1: a chip deselected at 0.4 fades from 0.4 back
    // to 0 without a jump.
    m_selectionAnimation->setStartValue(m_selection);
    m_selectionAnimation->setEndValue(selected ? 1.0 : 0.0);
    m_selectionAnimation->start();
    describeForAssistiveTechnologies();
    updateGeometry();
}

void FilterChip::describeForAssistiveTechnologies() {
    const QString name = label(m_modality);
    setAccessibleName(name + QStringLiteral(" filter"));
    setAccessibleDescription(m_selected
                                 ? QStringLiteral("Double tap to remove ") + name + QStringLiteral(" filter")
                                 : QStringLiteral("Double tap to filter models that support ") + name +
                                       QStringLiteral(" in input or output"));
}

QFont FilterChip::labelFont() const {
    const ZunoTextStyle style = ZunoContextExtension::textTheme(this).labelMedium;
    return ZunoContextExtension::font(this, style.withWeight(m_selected ? 600 : 400));
}

QSize FilterChip::sizeHint() const {
    // Room for the semi-bold label either way, so selecting never shifts the row.
    const ZunoTextStyle style = ZunoContextExtension::textTheme(this).labelMedium;
    const QFontMetrics metrics(ZunoContextExtension::font(this, style.withWeight(600)));
    // Adds up to 12 * 2 + 14 + 4 + 2 = 44 pixels beside the label, so a 50 pixel label asks for
    // 94. The height stays 32 until the font's line height passes 20.
    const int width = kFilterChipPaddingX * 2 + kFilterChipGlyphSize + kFilterChipGlyphGap +
                      metrics.horizontalAdvance(label(m_modality)) + 2;
    return {width, qMax(kFilterChipHeight, metrics.height() + 12)};
}

void FilterChip::paintContent(QPainter& painter, const QRectF& box) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QColor kindFill = modalityColor(m_modality, this);
    const QColor kind = modalityInk(kindFill, this);
    QColor selectedFill = kindFill;
    selectedFill.setAlpha(kFilterChipFillAlpha);
    QColor idleFill = scheme.surface;
    idleFill.setAlpha(kFilterChipFillAlpha);
    // The surface border alone would vanish on the surface; a hint of the outline keeps the chip's edge.
    const QColor idleBorder = mixFilterChipColors(scheme.surface, scheme.outlineVariant, 0.6);

    painter.setPen(QPen(mixFilterChipColors(idleBorder, kind, m_selection), 1));
    painter.setBrush(mixFilterChipColors(idleFill, selectedFill, m_selection));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    // Measured with the weight in use, so the lighter label is centred too, within the width
    // reserved for the semi-bold one. In a box 100 wide from 0, a 50 pixel label makes 68 pixels
    // of content starting at 50 - 34 = 16.
    const int contentWidth =
        kFilterChipGlyphSize + kFilterChipGlyphGap + metrics.horizontalAdvance(label(m_modality));
    const double left = box.center().x() - contentWidth / 2.0;
    const QColor foreground = scheme.onSurface;
    const QRectF glyphBox(left, box.center().y() - kFilterChipGlyphSize / 2.0, kFilterChipGlyphSize,
                          kFilterChipGlyphSize);
    ZunoGlyphs::paint(painter, modalityGlyph(m_modality), glyphBox, m_selected ? kind : foreground);
    painter.setFont(font);
    painter.setPen(foreground);
    const QRectF textBox(glyphBox.right() + kFilterChipGlyphGap, box.top(), box.right() - glyphBox.right(),
                         box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, label(m_modality));
}
