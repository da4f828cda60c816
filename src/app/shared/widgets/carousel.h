#pragma once

#include <QAbstractScrollArea>
#include <QList>

/// A sideways row of items, each kItemExtent wide, that a sideways wheel and a drag scroll (an upright
/// wheel goes on to the page around it). The item at each end of the view gives up width to fit what is
/// left of the view, down to the shrink extent: the first one squeezes against the leading edge as it
/// scrolls away and then slides out at its narrowest, and the last one takes the room left at the
/// trailing edge, never less than the shrink extent (and then reaches past the edge). Each item keeps
/// `padding` clear on both sides within its place.
class Carousel : public QAbstractScrollArea {
    Q_OBJECT

public:
    /// Where one item stands in the view, before its padding.
    struct Place {
        qsizetype index = 0;
        int left = 0;
        int width = 0;

        bool operator==(const Place&) const = default;
    };

    Carousel(int itemExtent, int shrinkExtent, int padding, QWidget* parent = nullptr);

    /// Shows `items` (taken; the ones shown before are deleted) in this order.
    void setItems(QList<QWidget*> items);
    const QList<QWidget*>& items() const { return m_items; }

    /// The places of the items in a view `viewWidth` wide scrolled by `offset`, leading one first; items
    /// out of view have none. Empty for no items or no width.
    static QList<Place> placesInView(qsizetype count, int itemExtent, int shrinkExtent, int viewWidth,
                                     int offset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateScrollRange();
    void placeItems();

    int m_itemExtent;
    int m_shrinkExtent;
    int m_padding;
    QList<QWidget*> m_items;
};
