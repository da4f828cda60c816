/*
 * Lays out one badge per input and output modality, wrapping them into rows, and paints each as a
 * glyph with an IN or OUT tag. layoutBadges() is the common source of geometry: the height for a
 * width, the size hint and the accessible name all come from it. Painting and the tooltip hit test
 * both go through badges(), so a tooltip matches the badge drawn under the cursor.
 */
#include "features/home/widgets/models/combined_modality_icons.h"

#include "features/home/widgets/models/modality_style.h"
#include "start/theme/color_opacity.h"

#include "start/theme/color_opacity.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kBadgePaddingX = 4;
constexpr int kBadgePaddingY = 3;
constexpr int kBadgeTagGap = 3;
constexpr int kBadgeTagPaddingX = 2;
// Eight pixels rather than six: smaller bold capitals smear into a blot on a desktop screen.
constexpr int kBadgeTagTextSize = 8;

QFont badgeTagFont() {
    QFont font;
    font.setPixelSize(kBadgeTagTextSize);
    font.setBold(true);
    return font;
}

QString badgeTagText(bool input) {
    return input ? QStringLiteral("IN") : QStringLiteral("OUT");
}

QSize badgeTagSize(bool input) {
    const QFontMetrics metrics(badgeTagFont());
    return {metrics.horizontalAdvance(badgeTagText(input)) + kBadgeTagPaddingX * 2, metrics.height()};
}

// Only the width depends on the tag, so input and output badges have the same height. An icon size
// of 16 gives 3 * 2 + 16 = 22.
QSize badgeSize(bool input, int iconSize) {
    return {kBadgePaddingX * 2 + iconSize + kBadgeTagGap + badgeTagSize(input).width(),
            kBadgePaddingY * 2 + iconSize};
}

}  // namespace

// The variant holds one of two types, so once the input test fails, std::get for the output cannot
// throw.
QString CombinedModalityIcons::Badge::toolTip() const {
    if (const auto* input = std::get_if<InputModality>(&kind)) {
        return QStringLiteral("Input: ") + label(*input) + QStringLiteral(" - ") + description(*input);
    }
    const OutputModality output = std::get<OutputModality>(kind);
    return QStringLiteral("Output: ") + label(output) + QStringLiteral(" - ") + description(output);
}

CombinedModalityIcons::CombinedModalityIcons(QList<InputModality> inputs, QList<OutputModality> outputs,
                                             QWidget* parent, int iconSize, int spacing)
    : QWidget(parent),
      m_inputs(std::move(inputs)),
      m_outputs(std::move(outputs)),
      m_iconSize(iconSize),
      m_spacing(spacing) {
    setObjectName(QStringLiteral("combinedModalityIcons"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not call heightForWidth(), and wrapped rows would
    // get no extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setVisible(!m_inputs.isEmpty() || !m_outputs.isEmpty());
    QStringList names;
    // The layout is used here only for its order and tooltips; the widest possible width stands in
    // because the rectangles are ignored.
    for (const Badge& badge : layoutBadges(m_inputs, m_outputs, QWIDGETSIZE_MAX, m_iconSize, m_spacing)) {
        names.append(badge.toolTip());
    }
    setAccessibleName(names.join(QStringLiteral(", ")));
}

// Inputs come first, then outputs, left to right. With badges 40 wide and 22 high, a spacing of 4
// and a width of 100, the first two start at x 0 and 44. The third would end at 88 + 40 = 128, so
// it moves to (0, 26).
QList<CombinedModalityIcons::Badge> CombinedModalityIcons::layoutBadges(const QList<InputModality>& inputs,
                                                                        const QList<OutputModality>& outputs,
                                                                        int width, int iconSize,
                                                                        int spacing) {
    QList<Badge> badges;
    QPoint next(0, 0);
    const auto place = [&](std::variant<InputModality, OutputModality> kind, bool input) {
        const QSize size = badgeSize(input, iconSize);
        // The first badge of a row is placed even when it is wider than the width; wrapping it
        // would only leave an empty row above.
        if (next.x() > 0 && next.x() + size.width() > width) {
            next = QPoint(0, next.y() + size.height() + spacing);
        }
        badges.append(Badge{kind, QRect(next, size)});
        next.rx() += size.width() + spacing;
    };
    for (InputModality kind : inputs) {
        place(kind, true);
    }
    for (OutputModality kind : outputs) {
        place(kind, false);
    }
    return badges;
}

int CombinedModalityIcons::heightOf(const QList<Badge>& badges) {
    int bottom = 0;
    for (const Badge& badge : badges) {
        // QRect::bottom() is one less than top plus height, hence the 1: a badge 22 high at y 26
        // gives 48. An empty list gives 0.
        bottom = qMax(bottom, badge.rect.bottom() + 1);
    }
    return bottom;
}

// The badges keep their own coordinates and are shifted by origin while painting. Saving and
// restoring the painter keeps the pen, brush and font changes from reaching the caller.
void CombinedModalityIcons::paintBadges(QPainter& painter, const QList<Badge>& badges, QPoint origin,
                                        const QWidget* context, int iconSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(badgeTagFont());
    for (const Badge& badge : badges) {
        const bool input = badge.isInput();
        const QColor fill = input ? modalityColor(std::get<InputModality>(badge.kind), context)
                                  : modalityColor(std::get<OutputModality>(badge.kind), context);
        // The ink derived from the fill colours outlines, glyph and text, while the fill itself is
        // used only behind input badges and their tags.
        const QColor kind = modalityInk(fill, context);
        const ZunoGlyph glyph = input ? modalityGlyph(std::get<InputModality>(badge.kind))
                                      : modalityGlyph(std::get<OutputModality>(badge.kind));
        // The inset is half of the widest pen, 1.5, so the outline stays inside the badge's
        // rectangle.
        const QRectF box = QRectF(badge.rect.translated(origin)).adjusted(0.75, 0.75, -0.75, -0.75);
        if (input) {
            painter.setPen(QPen(withOpacity(kind, 0.4), 1));
            painter.setBrush(withOpacity(fill, 0.2));
        } else {
            painter.setPen(QPen(withOpacity(kind, 0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(box, 6, 6);

        const QColor foreground = withOpacity(kind, input ? 0.9 : 0.8);
        // Taking off 0.75 cancels the inset, so the glyph starts exactly kBadgePaddingX from the
        // badge's edge, as badgeSize() assumes.
        const QRectF glyphBox(box.left() + kBadgePaddingX - 0.75, box.center().y() - iconSize / 2.0, iconSize,
                              iconSize);
        ZunoGlyphs::paint(painter, glyph, glyphBox, foreground);

        const QSize tagSize = badgeTagSize(input);
        // Unlike QRect, QRectF::right() is the true edge and needs no extra 1. With an icon size
        // of 16 the tag starts at 4 + 16 + 3 = 23.
        const QRectF tagBox(glyphBox.right() + kBadgeTagGap, box.center().y() - tagSize.height() / 2.0,
                            tagSize.width(), tagSize.height());
        if (input) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(fill, 0.3));
        } else {
            painter.setPen(QPen(withOpacity(kind, 0.6), 0.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(tagBox, 2, 2);
        painter.setPen(foreground);
        painter.drawText(tagBox, Qt::AlignCenter, badgeTagText(input));
    }
    painter.restore();
}

int CombinedModalityIcons::heightForWidth(int width) const {
    return heightOf(layoutBadges(m_inputs, m_outputs, width, m_iconSize, m_spacing));
}

QSize CombinedModalityIcons::sizeHint() const {
    const QList<Badge> oneRow = layoutBadges(m_inputs, m_outputs, QWIDGETSIZE_MAX, m_iconSize, m_spacing);
    // In a single row the last badge is also the rightmost, so its right edge is the full width.
    return oneRow.isEmpty() ? QSize(0, 0) : QSize(oneRow.last().rect.right() + 1, heightOf(oneRow));
}

void CombinedModalityIcons::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBadges(painter, badges(), QPoint(0, 0), this, m_iconSize);
}

bool CombinedModalityIcons::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const Badge& badge : badges()) {
            if (badge.rect.contains(help->pos())) {
                // Passing the badge's rectangle makes Qt hide the tooltip once the cursor leaves
                // that badge.
                QToolTip::showText(help->globalPos(), badge.toolTip(), this, badge.rect);
                return true;
            }
        }
        QToolTip::hideText();
        // Between badges the event is ignored, so Qt can offer it to the parent widget for a
        // tooltip of its own.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
