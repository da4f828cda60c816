#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <memory>

class FeedCubit;
class QLabel;
class QStackedLayout;
class ZunoLoading;

/// The picture grid of the discovery tab's search mode over the feed: three columns of square cells
/// painted from the posts' pictures, a progress cell at the end until the feed has reached its end, and
/// a further page asked for when the grid is scrolled past 90 %. A tap on a cell opens the post, and so
/// does Space or Enter on the cell the keyboard is on.
class DiscoveryGridView : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kColumns = 3;
    static constexpr int kGap = 2;
    static constexpr int kMargin = 6;
    static constexpr double kNextPageAt = 0.9;

    explicit DiscoveryGridView(std::shared_ptr<FeedCubit> feed, QWidget* parent = nullptr);

    /// The scroll area of the cells.
    QAbstractScrollArea* grid() const { return m_grid; }
    /// The number of cells, the progress cell included.
    int cellCount() const;
    /// The cell the keyboard is on (the arrow keys move it, Space or Enter opens its post), or -1.
    int currentCell() const;
    /// Where cell `index` lies in the grid's viewport.
    QRect cellRect(int index) const;
    /// The message shown in place of the grid, empty while the grid shows.
    QString message() const;
    bool showsSpinner() const;

private:
    void render();

    std::shared_ptr<FeedCubit> m_feed;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_message = nullptr;
    QAbstractScrollArea* m_grid = nullptr;
};
