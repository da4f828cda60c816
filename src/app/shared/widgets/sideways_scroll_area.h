#pragma once

#include <QScrollArea>

/// A frameless, barless scroll area over a transparent viewport for a row of chips or cards: the
/// wheel scrolls the row sideways in either direction, so a vertical wheel moves it too.
class SidewaysScrollArea : public QScrollArea {
public:
    explicit SidewaysScrollArea(QWidget* parent = nullptr);

    /// Scrolls `area` sideways by `event`'s sideways turn, or else its upright one, and keeps the event.
    static void scrollSideways(QAbstractScrollArea* area, QWheelEvent* event);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
