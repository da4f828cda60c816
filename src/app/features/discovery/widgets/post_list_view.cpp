/*
 * Lays out a long column of posts as children of a scroll area's viewport, keeping widgets for the
 * rows near what is visible. New posts, resizes, scrolls and layout requests all end in
 * relayout(), which walks the stored row heights from the toolbar down, places the rows that fall
 * in its window and measures them. A measured height replaces its estimate and can move the scroll
 * range and position, so the walk repeats until nothing changes or its passes run out. The stored
 * heights must match the posts one to one before that walk starts.
 */
#include "features/discovery/widgets/post_list_view.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/cached_groove_style.h"

#include <QEvent>
#include <QScrollBar>

#include <numeric>

namespace {

constexpr int kSpareItems = 4;
constexpr int kRelayoutPasses = 4;

// A first guess before an entry was measured: header, picture, two lines of prompt and actions.
int estimatedHeight(const CommunityPost& post) {
    // Without picture or highlight the guess is 112 plus the three gaps; a picture adds 462 and a
    // highlight 90, so both together give 664 plus the gaps.
    int height = 60 + PostItem::kHeaderGap + PostItem::kActionsGap + 36 + PostItem::kBottomGap + 16;
    if (post.image) {
        height += 450 + 12;
    }
    if (post.highlight) {
        height += 90;
    }
    return height;
}

}  // namespace

PostListView::PostListView(QWidget* toolbar, OptionsFor optionsFor, QWidget* parent)
    : QAbstractScrollArea(parent), m_toolbar(toolbar), m_optionsFor(std::move(optionsFor)) {
    setObjectName(QStringLiteral("discoveryPostList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // As a child of the viewport the toolbar is destroyed with the list, and relayout() can scroll
    // it like a row.
    m_toolbar->setParent(viewport());
    verticalScrollBar()->setSingleStep(40);
    CachedGrooveStyle::install(verticalScrollBar());
    // The posts' texts take no focus, so the list takes it to scroll by keys.
    AccessibleControl::describeNamed(this, QAccessible::Pane, &AppLocalizations::discovery);
}

// A viewport of 500 gives 500 - 24 = 476, one of 1000 is capped at 700, and one narrower than 24
// gives 0 instead of a negative width.
int PostListView::rowWidth() const {
    return std::max(0, std::min(kMaxWidth, viewport()->width() - 2 * kSideMargin));
}

// A post with id "a7" at width 476 is kept under "a7@476", so going back to an earlier width finds
// its heights again. A post without an id falls back to its index, which ties the height to the
// position.
QString PostListView::heightKey(qsizetype index) const {
    const CommunityPost& post = m_posts.at(index);
    return post.id.value_or(QString::number(index)) + u'@' + QString::number(rowWidth());
}

void PostListView::refreshRowHeights() {
    m_rowHeightsWidth = rowWidth();
    m_rowHeights.resize(m_posts.size());
    for (qsizetype index = 0; index < m_posts.size(); ++index) {
        m_rowHeights[index] = m_heights.value(heightKey(index), estimatedHeight(m_posts.at(index)));
    }
}

int PostListView::contentHeight() const {
    return m_toolbar->sizeHint().height() + std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0) +
           kBottomSpace;
}

void PostListView::setPosts(QList<CommunityPost> posts) {
    const QList<CommunityPost> before = std::exchange(m_posts, std::move(posts));
    // Must come before relayout(), which reads a height for each post and refreshes them itself
    // only when the width has changed.
    refreshRowHeights();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const qsizetype index = it.key();
        if (index >= m_posts.size()) {
            it.value()->hide();
            m_spare.append(it.value());
            it = m_rows.erase(it);
            continue;
        }
        // Rows belong to indexes, not ids: a post inserted at the front shifts those behind it, so
        // their rows get new content and callbacks here.
        if (index >= before.size() || !(before.at(index) == m_posts.at(index))) {
            it.value()->setPost(m_posts.at(index), m_optionsFor(m_posts.at(index)));
        }
        ++it;
    }
    relayout();
}

PostItem* PostListView::itemAt(qsizetype index) const {
    return m_rows.value(index, nullptr);
}

PostItem* PostListView::takeItem(qsizetype index) {
    const CommunityPost& post = m_posts.at(index);
    if (!m_spare.isEmpty()) {
        PostItem* item = m_spare.takeLast();
        // A spare entry still carries the content and callbacks of the post it showed last, so
        // both are replaced.
        item->setPost(post, m_optionsFor(post));
        item->show();
        return item;
    }
    auto* item = new PostItem(post, m_optionsFor(post), viewport());
    item->show();
    return item;
}

void PostListView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Content of 2000 in a viewport of 800 scrolls from 0 to 1200; content that fits gives 0.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void PostListView::relayout() {
    // Changing the scroll bar's range can move its value, which calls scrollContentsBy() and so
    // this method again; the flag turns that nested call away.
    if (m_laying) {
        return;
    }
    m_laying = true;
    const int width = rowWidth();
    if (width != m_rowHeightsWidth) {
        refreshRowHeights();
    }
    const int left = (viewport()->width() - width) / 2;
    for (int pass = 0; pass < kRelayoutPasses; ++pass) {
        updateScrollRange();
        // Read after the range is set, because a smaller range may have pulled the value back.
        const int scroll = verticalScrollBar()->value();
        const int toolbarHeight = m_toolbar->sizeHint().height();
        m_toolbar->setGeometry(left, -scroll, width, toolbarHeight);
        const int viewTop = scroll - kOverscan;
        const int viewBottom = scroll + viewport()->height() + kOverscan;
        int y = toolbarHeight;
        bool changed = false;
        int shiftAbove = 0;
        QHash<qsizetype, PostItem*> shown;
        for (qsizetype index = 0; index < m_posts.size(); ++index) {
            const int height = m_rowHeights.at(index);
            // At scroll 1000 in a viewport of 800, rows touching 400 to 2400 get an entry. The
            // test uses the stored height, while y moves on by the measured one.
            if (y + height >= viewTop && y <= viewBottom) {
                PostItem* item = m_rows.take(index);
                if (!item) {
                    item = takeItem(index);
                }
                shown.insert(index, item);
                const int measured = item->heightForWidth(width);
                if (measured != height) {
                    m_heights.insert(heightKey(index), measured);
                    m_rowHeights[index] = measured;
                    changed = true;
                    // A row above the viewport that grows or shrinks moves what the user looks at.
                    if (y + height <= scroll) {
                        // At scroll 1000, a row from 300 to 800 that measures 560 instead of 500
                        // adds 60, so the value becomes 1060.
                        shiftAbove += measured - height;
                    }
                }
                item->setGeometry(left, y - scroll, width, measured);
                y += measured;
            } else {
                y += height;
            }
        }
        // The rows still in view were taken out above, so what is left has scrolled away.
        for (PostItem* gone : std::as_const(m_rows)) {
            gone->hide();
            if (m_spare.size() < kSpareItems) {
                m_spare.append(gone);
            } else {
                gone->deleteLater();
            }
        }
        m_rows = std::move(shown);
        if (!changed) {
            break;
        }
        if (shiftAbove != 0) {
            // The range has to follow the new heights first, or setValue() would clamp to the old
            // maximum.
            updateScrollRange();
            const QSignalBlocker quiet(verticalScrollBar());
            verticalScrollBar()->setValue(scroll + shiftAbove);
        }
    }
    m_laying = false;
}

void PostListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PostListView::scrollContentsBy(int, int) {
    relayout();
}

bool PostListView::viewportEvent(QEvent* event) {
    // Qt posts this to the viewport when a child's size hint changes, so a row that grew in place
    // is measured again.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
