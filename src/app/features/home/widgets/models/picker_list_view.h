#pragma once

#include "features/home/widgets/models/model_list_view.h"

class PickerLogoCache;

/// The picker's rows: a horizontal drag reveals a pane with "Info" and the favourite action over the
/// trailing half of the row; the row's context menu and the keys I and F offer the same actions, Return
/// picks the row.
class PickerListView : public ModelListView {
    Q_OBJECT

public:
    static constexpr double kPaneFraction = 0.5;
    /// How far a drag must go sideways before it counts as a swipe.
    static constexpr int kSwipeThreshold = 8;

    enum class SwipeAction { info, favorite };

    explicit PickerListView(PickerLogoCache* logos, QWidget* parent = nullptr);

    /// The row whose pane is open or being dragged, -1 for none.
    int swipeRow() const { return m_swipeRow; }
    /// How much of that row's pane shows, in pixels.
    int revealed() const { return m_revealed; }
    int paneWidth() const;
    void openPane(int row);
    void closePane();
    /// Where `action` sits in `row`'s fully open pane, in viewport coordinates.
    QRect actionRect(int row, SwipeAction action) const;

Q_SIGNALS:
    void rowTapped(int row);
    void actionTriggered(int row, PickerListView::SwipeAction action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setRevealed(int row, int revealed);

    PickerLogoCache* m_logos;
    int m_swipeRow = -1;
    int m_revealed = 0;
    int m_pressRow = -1;
    QPoint m_pressPos;
    int m_pressRevealed = 0;
    bool m_dragging = false;
};
