/*
 * Measures and draws prompt cards for a list view. sizeHint wraps title and text to the card's
 * width and caches the height, and paint repeats the same wrapping and spacing to draw them. The
 * two must stay in step, or text would overflow its card or leave a hole. setLook supplies the
 * fonts both depend on.
 */
#include "features/home/widgets/prompt_list_delegate.h"

#include "features/home/widgets/prompt_list_model.h"

#include "shared/widgets/elided_label.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

PromptListDelegate::PromptListDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {}

// Cached heights rest on the old fonts, so they are dropped before the view is told that sizes
// changed.
void PromptListDelegate::setLook(Look look) {
    m_look = std::move(look);
    m_heights.clear();
    Q_EMIT sizeHintChanged(QModelIndex());
}

// A viewport of 400 gives cards of 368; one narrower than both margins gives 0, not a negative
// width.
int PromptListDelegate::cardWidth() const {
    return std::max(0, m_view->viewport()->width() - 2 * kSideMargin);
}

// The cache holds heights for one width at a time and is keyed by id alone, so an id must stand
// for the same title and text while its entry lives.
QSize PromptListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = cardWidth();
    if (width != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width;
    }
    const qint64 key = index.data(PromptListModel::IdRole).toLongLong();
    auto found = m_heights.constFind(key);
    if (found == m_heights.constEnd()) {
        const QString act = index.data(PromptListModel::ActRole).toString();
        const QString text = index.data(PromptListModel::PromptTextRole).toString();
        const int lineWidth = width - 2 * kPadding;
        const qsizetype actLines = elidedLines(act, m_look.actFont, lineWidth, kActLines).size();
        const qsizetype textLines = elidedLines(text, m_look.textFont, lineWidth, kTextLines).size();
        // One title line of 20 px and three text lines of 18 px give 16 + 20 + 12 + 54 + 16 = 118,
        // and the row adds 12 for the gap.
        const int height = kPadding + int(actLines) * QFontMetrics(m_look.actFont).lineSpacing() + kGap +
                           int(textLines) * QFontMetrics(m_look.textFont).lineSpacing() + kPadding;
        found = m_heights.insert(key, height);
    }
    return {width + 2 * kSideMargin, *found + kGap};
}

void PromptListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half the gap goes above and half below, 6 px each, so neighbouring cards stand 12 px apart.
    const QRectF card = QRectF(option.rect).adjusted(kSideMargin, kGap / 2.0, -kSideMargin, -kGap / 2.0);
    painter->setPen(QPen(m_look.outline, 1));
    painter->setBrush(m_look.fill);
    // The half-pixel inset keeps the 1 px outline inside the card and on whole pixels.
    painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    const int lineWidth = int(card.width()) - 2 * kPadding;
    double y = card.top() + kPadding;
    const auto drawLines = [&](const QString& text, const QFont& font, const QColor& color, int maxLines) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics metrics(font);
        for (const QString& line : elidedLines(text, font, lineWidth, maxLines)) {
            // drawText takes the baseline, so the ascent is added to the line's top.
            painter->drawText(QPointF(card.left() + kPadding, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
    };
    drawLines(index.data(PromptListModel::ActRole).toString(), m_look.actFont, m_look.actColor, kActLines);
    y += kGap;
    drawLines(index.data(PromptListModel::PromptTextRole).toString(), m_look.textFont, m_look.textColor,
              kTextLines);
    painter->restore();
}
