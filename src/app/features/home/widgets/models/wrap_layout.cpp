/*
 * Arranges child items in rows that wrap at the available width. One routine, arrange, walks the
 * items both to measure and to place: heightForWidth runs it as a dry run, and setGeometry runs it
 * again to move the items. As both share the same wrapping steps, the reported height matches the
 * rows drawn.
 */
#include "features/home/widgets/models/wrap_layout.h"

#include <QWidget>

WrapLayout::WrapLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    // takeAt gives nullptr once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        // The widest and the tallest item set the minimum, so one item per line always has room.
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The current line's items with their places, set once the line's height is known: an item aligned
    // to the vertical centre sits in the middle of its line, any other at its top.
    QList<std::pair<QLayoutItem*, QRect>> line;
    const auto placeLine = [&] {
        for (auto& [item, place] : line) {
            if (item->alignment() & Qt::AlignVCenter) {
                place.moveTop(y + (lineHeight - place.height()) / 2);
            }
            item->setGeometry(place);
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // right() is the last pixel inside, hence the + 1. With width 100, spacing 8 and items 40
        // wide, the third would start at 96 and end at 136, so it wraps. The first item of a line
        // never wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (apply) {
                // Must run before y and lineHeight change, as the lambda reads both by reference.
                placeLine();
            }
            x = area.x();
            y += lineHeight + m_verticalSpacing;
            lineHeight = 0;
        }
        if (apply) {
            line.append({item, QRect(QPoint(x, y), hint)});
        }
        x += hint.width() + m_horizontalSpacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    if (apply) {
        placeLine();
    }
    const QMargins margins = contentsMargins();
    // y already includes the top margin, so only the bottom one is added.
    return y + lineHeight - rect.y() + margins.bottom();
}
