/*
 * Turns wheel movement into horizontal scrolling, for this area or another one passed to the
 * static helper.
 */
#include "shared/widgets/sideways_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

SidewaysScrollArea::SidewaysScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void SidewaysScrollArea::wheelEvent(QWheelEvent* event) {
    scrollSideways(this, event);
}

void SidewaysScrollArea::scrollSideways(QAbstractScrollArea* area, QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    QScrollBar* bar = area->horizontalScrollBar();
    // A downward notch reports -120, so the value grows by 120 and the row moves on; the bar
    // clamps it to its range.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
}
