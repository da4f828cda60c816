#pragma once

#include "data/models/community_post.h"
#include "features/community/ui/widgets/post_item.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>

/// A list of community posts under a toolbar row, centred and at most kMaxWidth wide, with kBottomSpace
/// below the last row. Only the rows in or near the viewport exist as widgets: entries are recycled as
/// rows scroll by, and the height of each post is kept per width, so a long feed costs what its visible
/// rows cost.
class PostListView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 700;
    static constexpr int kBottomSpace = 40;
    static constexpr int kSideMargin = 12;
    /// Rows this far beyond the viewport are made ahead of time.
    static constexpr int kOverscan = 600;

    using OptionsFor = std::function<PostItem::Options(const CommunityPost& post)>;

    /// `toolbar` (taken) is the first row; `optionsFor` gives each post's callbacks.
    PostListView(QWidget* toolbar, OptionsFor optionsFor, QWidget* parent = nullptr);

    /// Shows `posts`; the scroll position stays where it was.
    void setPosts(QList<CommunityPost> posts);
    const QList<CommunityPost>& posts() const { return m_posts; }

    /// The entry showing post `index` while it exists, else null.
    PostItem* itemAt(qsizetype index) const;
    /// How many entries exist now.
    int itemCount() const { return static_cast<int>(m_rows.size()); }
    QWidget* toolbar() const { return m_toolbar; }
    /// The height of everything the list scrolls through.
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowWidth() const;
    QString heightKey(qsizetype index) const;
    /// Fills m_rowHeights for the posts and the row width from what was measured, guessing the rest.
    void refreshRowHeights();
    /// Places the rows in view, making and recycling entries, until their heights are known.
    void relayout();
    PostItem* takeItem(qsizetype index);
    void updateScrollRange();

    QWidget* m_toolbar;
    OptionsFor m_optionsFor;
    QList<CommunityPost> m_posts;
    /// The entries in view by post index.
    QHash<qsizetype, PostItem*> m_rows;
    QList<PostItem*> m_spare;
    /// Measured heights by post and width.
    QHash<QString, int> m_heights;
    /// The height of each post's row at m_rowHeightsWidth, so a scroll reads no keys.
    QList<int> m_rowHeights;
    int m_rowHeightsWidth = -1;
    bool m_laying = false;
};
