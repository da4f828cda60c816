/*
 * Lays out a row of widgets by hand from the hidden horizontal scroll bar's value. Each change of
 * items, size or scroll position ends in placeItems(), which takes the geometry from
 * placesInView() and hides what has no place. The scroll range must be updated before placing,
 * since it may clamp the value that placing reads.
 */
#include "shared/widgets/carousel.h"

#include "shared/widgets/drag_scroller.h"
#include "shared/widgets/sideways_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

Carousel::Carousel(int itemExtent, int shrinkExtent, int padding, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_itemExtent(itemExtent),
      m_shrinkExtent(shrinkExtent),
      m_padding(padding) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    new DragScroller(this);
}

void Carousel::setItems(QList<QWidget*> items) {
    // The old widgets are deleted here, so the new list must not contain any of them.
    qDeleteAll(std::exchange(m_items, std::move(items)));
    for (QWidget* item : std::as_const(m_items)) {
        item->setParent(viewport());
    }
    updateScrollRange();
    placeItems();
}

QList<Carousel::Place> Carousel::placesInView(qsizetype count, int itemExtent, int shrinkExtent,
                                              int viewWidth, int offset) {
    QList<Place> places;
    if (count <= 0 || viewWidth <= 0 || itemExtent <= 0) {
        return places;
    }
    // What is left past the whole items that fit, when that is wider than the shrink extent: the
    // trailing item then already fills it at rest, and shrinks no further.
    const int narrowest = std::min(itemExtent, std::max(viewWidth % itemExtent, shrinkExtent));
    const qsizetype first = std::clamp<qsizetype>(offset / itemExtent, 0, count - 1);
    const qsizetype last = std::max(0, offset + viewWidth - 1) / itemExtent;
    for (qsizetype index = first; index < count; ++index) {
        const int start = int(index * itemExtent) - offset;
        if (index == first) {
            const int right = start + itemExtent;
            // Keeps the right edge where scrolling puts it. In a view of 350 scrolled by 70 the
            // first item's right edge is at 30 and its narrowest width 50, so it stands at -20 and
            // slides out.
            const int width = std::max(right, narrowest);
            places.append({index, right - width, width});
            continue;
        }
        if (start >= viewWidth) {
            break;
        }
        // Scrolled by 20 in that view, item 3 starts at 280 and takes the 70 left.
        const int width = index == last ? std::clamp(viewWidth - start, narrowest, itemExtent) : itemExtent;
        places.append({index, start, width});
    }
    return places;
}

void Carousel::updateScrollRange() {
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(m_itemExtent / 4);
    bar->setRange(0, std::max(0, int(m_items.size()) * m_itemExtent - viewport()->width()));
}

void Carousel::placeItems() {
    const QList<Place> places = placesInView(m_items.size(), m_itemExtent, m_shrinkExtent,
                                             viewport()->width(), horizontalScrollBar()->value());
    QList<bool> shown(m_items.size(), false);
    for (const Place& place : places) {
        QWidget* item = m_items.at(place.index);
        item->setGeometry(place.left + m_padding, 0, std::max(0, place.width - 2 * m_padding),
                          viewport()->height());
        // Needed for new items, because setParent() hides a widget.
        item->show();
        shown[place.index] = true;
    }
    for (qsizetype index = 0; index < m_items.size(); ++index) {
        if (!shown.at(index)) {
            m_items.at(index)->hide();
        }
    }
}

void Carousel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    placeItems();
}

void Carousel::scrollContentsBy(int, int) {
    // The deltas are not needed: places are worked out afresh from the scroll bar's value.
    placeItems();
}

void Carousel::wheelEvent(QWheelEvent* event) {
    // An upright turn belongs to the page the row stands in; only a sideways one moves the row.
    const QPoint delta = event->angleDelta();
    if (std::abs(delta.x()) <= std::abs(delta.y())) {
        event->ignore();
        return;
    }
    SidewaysScrollArea::scrollSideways(this, event);
}
