/*
 * Lays tags out from left to right in lines of equal height and paints them without child widgets.
 * layoutTags is the one source of positions: the height for a width, the ellipsis check and the
 * painting all call it, so they agree as long as they use the same font and width. Tag text is
 * measured with tagFont throughout.
 */
#include "features/community/ui/widgets/post_tags_row.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kTagChipHeight = 24;
constexpr int kTagChipPadding = 10;

}  // namespace

PostTagsRow::PostTagsRow(QList<Tag> tags, int spacing, int runSpacing, QWidget* parent)
    : QWidget(parent), m_tags(std::move(tags)), m_spacing(spacing), m_runSpacing(runSpacing) {
    setObjectName(QStringLiteral("postTags"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The words are only painted, so a screen reader gets them through this name.
    setAccessibleName(texts().join(u' '));
}

QStringList PostTagsRow::texts() const {
    QStringList shown;
    for (const Tag& tag : m_tags) {
        shown.append(tag.text);
    }
    return shown;
}

QFont PostTagsRow::tagFont() const {
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

int PostTagsRow::textRoom(const Tag& tag, const QRect& box) {
    // A plain word may use its whole box; a chip loses 10 pixels on either side.
    return box.width() - (tag.chip ? 2 * kTagChipPadding : 0);
}

QList<QRect> PostTagsRow::layoutTags(int width) const {
    // The painter lays text out at fractional widths: a tag sized to the rounded advance could be a
    // fraction too narrow for its text and lose it to an ellipsis.
    const QFontMetricsF metrics(tagFont());
    QList<QRect> rects;
    int x = 0;
    int y = 0;
    for (const Tag& tag : m_tags) {
        const int textWidth = int(std::ceil(metrics.horizontalAdvance(tag.text)));
        // A text 57.3 wide counts as 58, giving a chip of 78 or a word box of 60. The cap at the
        // row's width leaves an overlong tag to be elided.
        const int tagWidth = std::min(width, textWidth + (tag.chip ? 2 * kTagChipPadding : 2));
        // The first tag of a line never wraps, which would only leave an empty line. With width
        // 100 and spacing 4, tags of 60 and 50 break: 64 + 50 is over 100.
        if (x > 0 && x + tagWidth > width) {
            x = 0;
            y += kTagChipHeight + m_runSpacing;
        }
        rects.append(QRect(x, y, tagWidth, kTagChipHeight));
        x += tagWidth + m_spacing;
    }
    return rects;
}

int PostTagsRow::heightForWidth(int width) const {
    const QList<QRect> rects = layoutTags(width);
    // QRect::bottom is the last row inside the box, hence the 1: a box at y = 28 ends at 51 and
    // the height is 52.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

bool PostTagsRow::isElided() const {
    const QFontMetrics metrics(tagFont());
    const QList<QRect> rects = layoutTags(width());
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        const Tag& tag = m_tags.at(i);
        if (metrics.elidedText(tag.text, Qt::ElideRight, textRoom(tag, rects.at(i))) != tag.text) {
            return true;
        }
    }
    return false;
}

QSize PostTagsRow::sizeHint() const {
    return {300, heightForWidth(300)};
}

QSize PostTagsRow::minimumSizeHint() const {
    // The height follows the present width, taken as at least 1 before the row has been given a
    // size.
    return {0, heightForWidth(std::max(1, width()))};
}

void PostTagsRow::paintEvent(QPaintEvent*) {
    const QFont font = tagFont();
    QPainter painter(this);
    m_drawing.draw(painter, this, font.key(), [&](QPainter& canvas) {
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setFont(font);
        const QList<QRect> rects = layoutTags(width());
        for (qsizetype i = 0; i < m_tags.size(); ++i) {
            const Tag& tag = m_tags.at(i);
            const QRect& box = rects.at(i);
            if (tag.chip) {
                QColor fill = tag.color;
                // Only the copy used for the fill is made faint; the text keeps the full colour.
                fill.setAlphaF(0.2);
                canvas.setPen(Qt::NoPen);
                canvas.setBrush(fill);
                canvas.drawRoundedRect(QRectF(box), kTagChipHeight / 2.0, kTagChipHeight / 2.0);
            }
            canvas.setPen(tag.color);
            const QString text =
                canvas.fontMetrics().elidedText(tag.text, Qt::ElideRight, textRoom(tag, box));
            canvas.drawText(box, Qt::AlignCenter, text);
        }
    });
}
