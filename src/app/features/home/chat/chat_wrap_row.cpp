/*
 * Lays children out in wrapped lines without a QLayout. arrange() does both jobs: heightForWidth()
 * uses it to measure and resizeEvent() to place, so the height reported follows the same line
 * breaks as the placement.
 */
#include "features/home/chat/chat_wrap_row.h"

ChatWrapRow::ChatWrapRow(int gap, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_gap(gap), m_alignment(alignment) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ChatWrapRow::addItem(QWidget* child) {
    child->setParent(this);
    m_items.append(child);
    // setParent() hides a widget, so show() has to come after it.
    child->show();
    updateGeometry();
}

int ChatWrapRow::arrange(int width, bool apply) const {
    struct Line {
        QList<QWidget*> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QWidget* item : m_items) {
        const QSize size = item->sizeHint();
        Line& line = lines.last();
        const int needed = line.items.isEmpty() ? size.width() : line.width + m_gap + size.width();
        // The first child of a line is accepted however wide it is, which avoids an empty line
        // before it. With gap 8 and width 100, children of 40 and 50 take 98; a third of 30 would
        // need 136 and starts a new line.
        if (!line.items.isEmpty() && needed > width) {
            lines.append(Line{{item}, size.width(), size.height()});
            continue;
        }
        line.items.append(item);
        line.width = needed;
        line.height = qMax(line.height, size.height());
    }
    int y = 0;
    for (const Line& line : lines) {
        // Happens just when there are no children, as later lines are created with one.
        if (line.items.isEmpty()) {
            continue;
        }
        if (apply) {
            int x = 0;
            if (m_alignment & Qt::AlignRight) {
                x = qMax(0, width - line.width);
            } else if (m_alignment & Qt::AlignHCenter) {
                x = qMax(0, (width - line.width) / 2);
            }
            for (QWidget* item : line.items) {
                const QSize size = item->sizeHint();
                item->setGeometry(x, y, qMin(size.width(), width), size.height());
                x += size.width() + m_gap;
            }
        }
        y += line.height + m_gap;
    }
    // Each line added a gap below itself; the last one is taken off, and qMax keeps an empty row
    // at 0.
    return qMax(0, y - m_gap);
}

int ChatWrapRow::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize ChatWrapRow::sizeHint() const {
    // Asks for the width at which the children fit on one line.
    int width = 0;
    for (const QWidget* item : m_items) {
        width += item->sizeHint().width() + (width > 0 ? m_gap : 0);
    }
    return {width, heightForWidth(width)};
}

QSize ChatWrapRow::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* item : m_items) {
        width = qMax(width, item->sizeHint().width());
    }
    return {width, 0};
}

void ChatWrapRow::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}
