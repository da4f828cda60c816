/*
 * Shows the feed as one of three stacked pages: a spinner, a message or a grid of square pictures.
 * Each state change of the feed runs render(), which picks the page and, for the grid, recomputes
 * the scroll range and the current cell. The cells are no widgets: painting works out their
 * rectangles from the scroll value, takes pictures from the loader's cache and requests the ones
 * it lacks, and a finished request triggers another paint. Mouse and keyboard use the same
 * rectangles and indexes, and both end in openPost().
 */
#include "features/discovery/widgets/discovery_grid_view.h"

#include "core/errors/detached_task.h"
#include "features/community/logic/feed_cubit.h"
#include "l10n/app_localizations.h"
#include "shared/services/network_image_loader.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Side of the square that bounds a decoded picture, before the device pixel ratio is applied.
constexpr int kGridDecodeSide = 256;
const QColor kCellGrey(0x42, 0x42, 0x42);

// The cells, painted: a picture per post, cropped to cover its square, and the progress cell.
class PostGrid : public QAbstractScrollArea {
public:
    explicit PostGrid(FeedCubit& feed, QWidget* parent) : QAbstractScrollArea(parent), m_feed(feed) {
        setObjectName(QStringLiteral("discoveryGrid"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport paints no background of its own, so what lies behind the grid shows in the
        // gaps and margins.
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(40);
        // The cells take no focus of their own: the grid takes it and moves a current cell by the arrow
        // keys, ringed while the grid has the focus (the grid itself wears no ring); Space or Enter opens
        // its post.
        AccessibleControl::describeNamed(this, QAccessible::Pane, &AppLocalizations::discovery)
            .showsOwnFocus();
        m_progress = new ZunoLoading(14, viewport());
        m_progress->setObjectName(QStringLiteral("gridProgressCell"));
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            // Every change near the end asks until the feed has met its end, as the list does; the feed
            // ignores the ask while it loads.
            if (!m_feed.state().hasReachedMax &&
                value >= DiscoveryGridView::kNextPageAt * verticalScrollBar()->maximum()) {
                // With a maximum of 1000 the asking starts at value 900. A slot cannot await the
                // task, so it is detached.
                detach(m_feed.loadPosts());
            }
        });
    }

    // Seven posts give 8 cells while more can be loaded and 7 once the feed has reached its end.
    int cellCount() const {
        const FeedState& state = m_feed.state();
        return static_cast<int>(state.posts.size()) + (state.hasReachedMax ? 0 : 1);
    }

    // A viewport 400 wide leaves 400 - 12 - 4 = 384 for three cells, so 128 each. The division
    // rounds down, which can leave a pixel or two free at the right. The minimum of 1 keeps a very
    // narrow viewport from giving empty or negative cells.
    int cellSide() const {
        const int room = viewport()->width() - 2 * DiscoveryGridView::kMargin -
                         (DiscoveryGridView::kColumns - 1) * DiscoveryGridView::kGap;
        return std::max(1, room / DiscoveryGridView::kColumns);
    }

    // Viewport coordinates, with the scroll value already taken off. With a side of 128, cell 4 is
    // in row 1 and column 1, so it starts at x = 6 + 130 = 136 and, unscrolled, at the same y.
    // Painting, hit testing and scrolling rely on this one formula.
    QRect cellRect(int index) const {
        const int side = cellSide();
        const int row = index / DiscoveryGridView::kColumns;
        const int column = index % DiscoveryGridView::kColumns;
        return {DiscoveryGridView::kMargin + column * (side + DiscoveryGridView::kGap),
                DiscoveryGridView::kMargin + row * (side + DiscoveryGridView::kGap) -
                    verticalScrollBar()->value(),
                side, side};
    }

    /// The cell the keyboard is on, or -1 while there is no post.
    int currentCell() const { return m_current; }

    // Brings the current cell, the scroll range and the progress cell in line with the feed and
    // the viewport's size. It runs after a feed change, a resize and every scroll step, so it has
    // to stay cheap and repeatable.
    void refresh() {
        const int posts = static_cast<int>(m_feed.state().posts.size());
        // The first posts turn -1 into 0, and a feed that shrinks from 10 posts to 4 moves cell 8
        // to 3. No posts is a case of its own because clamp() needs an upper bound that is not
        // below the lower one.
        m_current = posts == 0 ? -1 : std::clamp(m_current, 0, posts - 1);
        // Rounds up, so a part-filled row counts: 8 cells give (8 + 2) / 3 = 3 rows.
        const int rows = (cellCount() + DiscoveryGridView::kColumns - 1) / DiscoveryGridView::kColumns;
        // Three rows of 128 make 12 + 384 + 4 = 400; the gaps are one fewer than the rows.
        const int content = 2 * DiscoveryGridView::kMargin + rows * cellSide() +
                            std::max(0, rows - 1) * DiscoveryGridView::kGap;
        verticalScrollBar()->setPageStep(viewport()->height());
        // A shorter range can pull the scroll value in, which comes back into refresh() through
        // scrollContentsBy().
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        const bool progress = !m_feed.state().hasReachedMax;
        m_progress->setVisible(progress);
        if (progress) {
            // Placed after the range is set, because cellRect() reads the scroll value that the
            // new range may have lowered. The progress cell is the last one, behind the posts.
            const QRect cell = cellRect(cellCount() - 1);
            m_progress->move(cell.center() - QPoint(m_progress->width() / 2, m_progress->height() / 2));
        }
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        refresh();
    }
    // There are no cell widgets to shift, so a scroll repaints the viewport and moves the spinner
    // to its new place.
    void scrollContentsBy(int, int) override { refresh(); }

    // The ring depends on hasFocus(), so gaining and losing the focus both need a repaint.
    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const QList<CommunityPost>& posts = m_feed.state().posts;
        // Keys of the number pad carry their own modifier, which must not count; any other
        // modifier leaves the key to the base class.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || m_current < 0) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        const int last = static_cast<int>(posts.size()) - 1;
        const int columns = DiscoveryGridView::kColumns;
        int next = m_current;
        switch (event->key()) {
            case Qt::Key_Left:
                next = m_current - 1;
                break;
            case Qt::Key_Right:
                next = m_current + 1;
                break;
            case Qt::Key_Up:
                next = m_current - columns;
                break;
            case Qt::Key_Down:
                next = m_current + columns;
                break;
            case Qt::Key_Home:
                next = 0;
                break;
            case Qt::Key_End:
                next = last;
                break;
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                openPost(posts.at(m_current));
                return;
            default:
                QAbstractScrollArea::keyPressEvent(event);
                return;
        }
        // Down from the last full row goes to the last post; a move past either end stays put.
        if (event->key() == Qt::Key_Down && next > last && m_current / columns < last / columns) {
            // With 7 posts the last index is 6: Down from cell 4 aims at 7 and lands on 6, while
            // Down from 6 aims at 9 in the same row and stays.
            next = last;
        }
        // Left and Right step by index and so cross rows, as from cell 2 to cell 3. Up from the
        // first row gives a negative index and is dropped here.
        if (next >= 0 && next <= last) {
            m_current = next;
            scrollToCurrent();
            viewport()->update();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QList<CommunityPost>& posts = m_feed.state().posts;
        const QRect view = viewport()->rect();
        // The bound is in device pixels: a ratio of 2 asks for 512 by 512. The cache lookup and
        // the request must get the same bound.
        const QSize bound = QSize(kGridDecodeSide, kGridDecodeSide) * devicePixelRatioF();
        for (int index = 0; index < posts.size(); ++index) {
            const QRect cell = cellRect(index);
            // Skipping a cell outside the view also spares its download, since requests start in
            // paintCell().
            if (cell.bottom() < view.top() || cell.top() > view.bottom()) {
                continue;
            }
            paintCell(painter, index, cell, bound);
        }
        // Drawn after all cells, as the ring lies inside its cell and the picture would cover it.
        if (hasFocus() && m_current >= 0) {
            paintFocusRing(painter, cellRect(m_current));
        }
    }

    void mousePressEvent(QMouseEvent* event) override { m_pressAt = event->position().toPoint(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        // A release more than 8 pixels away from the press, both axes added, is no tap: 5 across
        // and 4 down make 9.
        if ((at - m_pressAt).manhattanLength() > 8) {
            return;
        }
        const QList<CommunityPost>& posts = m_feed.state().posts;
        // Only posts are tested, so a tap on the progress cell, a gap or the margin opens nothing.
        for (int index = 0; index < posts.size(); ++index) {
            if (cellRect(index).contains(at)) {
                // The keyboard goes on from the tapped cell.
                m_current = index;
                openPost(posts.at(index));
                return;
            }
        }
    }

private:
    // Picks one of four looks: no address, picture in the cache, failed load, or plain grey while
    // the picture is on its way. The cache is asked before the failed set, so a picture that is
    // there wins over an earlier failure.
    void paintCell(QPainter& painter, int index, const QRect& cell, QSize bound) {
        const QString url = m_feed.state().posts.at(index).image.value_or(QString());
        if (url.isEmpty()) {
            paintStandIn(painter, cell, ZunoGlyph::imageNotSupported);
            return;
        }
        const QUrl address(url);
        const std::optional<QImage> picture = NetworkImageLoader::shared().cachedScaled(address, bound);
        if (picture) {
            paintCovering(painter, cell, *picture);
        } else if (m_failed.contains(url)) {
            paintStandIn(painter, cell, ZunoGlyph::brokenImage);
        } else {
            painter.fillRect(cell, kCellGrey);
            request(address, bound);
        }
    }

    // Does nothing for a post without an id, outside a router, or when the route is not
    // registered.
    void openPost(const CommunityPost& post) {
        ZunoRouter* router = ZunoRouter::of(this);
        if (post.id && router && router->hasRoute(MainRouteName::communityDetail)) {
            router->pushNamed(MainRouteName::communityDetail, {{QStringLiteral("id"), *post.id}});
        }
    }

    // Scrolls just far enough to show the current cell with its margin. In a viewport 400 high, a
    // cell from 396 to 523 raises the value by 523 - 400 + 6 = 129, after which its bottom is at
    // 394.
    void scrollToCurrent() {
        const QRect cell = cellRect(m_current);
        QScrollBar* bar = verticalScrollBar();
        if (cell.top() < DiscoveryGridView::kMargin) {
            bar->setValue(bar->value() + cell.top() - DiscoveryGridView::kMargin);
        } else if (cell.bottom() > viewport()->height() - DiscoveryGridView::kMargin) {
            bar->setValue(bar->value() + cell.bottom() - viewport()->height() + DiscoveryGridView::kMargin);
        }
    }

    // The kit's ring: a band in the primary colour around the cell's edge, one in the surface's inside it,
    // so it stands out from a light and a dark picture alike.
    void paintFocusRing(QPainter& painter, const QRect& cell) const {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.primary, kRingBand));
        // A pen is centred on its line, so the first band is inset by 1 and covers pixels 0 to 2
        // from the edge; the second is inset by 3 and covers 2 to 4.
        painter.drawRect(QRectF(cell).adjusted(kRingBand / 2, kRingBand / 2, -kRingBand / 2, -kRingBand / 2));
        painter.setPen(QPen(colors.surface, kRingBand));
        painter.drawRect(
            QRectF(cell).adjusted(kRingBand * 1.5, kRingBand * 1.5, -kRingBand * 1.5, -kRingBand * 1.5));
    }

    // Painting calls this again for as long as the picture is missing. The set of running requests
    // lets the first call through and stops the repeats, also for two posts that share an address.
    void request(const QUrl& address, QSize bound) {
        const QString url = address.toString();
        if (m_requested.contains(url)) {
            return;
        }
        m_requested.insert(url);
        NetworkImageLoader::shared().loadScaled(address, bound, this, [this, url](const QImage& image) {
            m_requested.remove(url);
            if (image.isNull()) {
                m_failed.insert(url);
            }
            viewport()->update();
        });
    }

    static void paintCovering(QPainter& painter, const QRect& cell, const QImage& picture) {
        // Fits the cell's shape into the picture to get the largest part with the same
        // proportions. A picture of 400 by 300 in a square cell gives 300 by 300, cut from x = 50,
        // so the sides are cropped and nothing is stretched.
        const QSizeF cover = QSizeF(cell.size()).scaled(QSizeF(picture.size()), Qt::KeepAspectRatio);
        const QRectF source((picture.width() - cover.width()) / 2, (picture.height() - cover.height()) / 2,
                            cover.width(), cover.height());
        painter.drawImage(QRectF(cell), picture, source);
    }

    static void paintStandIn(QPainter& painter, const QRect& cell, ZunoGlyph glyph) {
        painter.fillRect(cell, kCellGrey);
        // A third of the cell, but at most 32: a cell of 60 gets a glyph of 20, one of 128 gets
        // 32.
        const double side = std::min(32.0, cell.width() / 3.0);
        ZunoGlyphs::paint(painter, glyph,
                          QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side),
                          QColor(0x9E, 0x9E, 0x9E));
    }

    static constexpr double kRingBand = 2;

    // Borrowed from the view, which holds the shared pointer.
    FeedCubit& m_feed;
    ZunoLoading* m_progress = nullptr;
    // Index into the posts, never the progress cell; refresh() keeps it in range when the feed
    // changes.
    int m_current = -1;
    // Addresses being loaded now.
    QSet<QString> m_requested;
    // Addresses whose load gave no image; they stay here for as long as the grid lives.
    QSet<QString> m_failed;
    // Where the button went down, to tell a tap from a drag.
    QPoint m_pressAt;
};

}  // namespace

DiscoveryGridView::DiscoveryGridView(std::shared_ptr<FeedCubit> feed, QWidget* parent)
    : ZunoWidget(parent), m_feed(std::move(feed)) {
    setObjectName(QStringLiteral("discoveryGridView"));
    m_pages = new QStackedLayout(this);
    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("gridSpinner"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("gridMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages->addWidget(m_message);
    m_grid = new PostGrid(*m_feed, this);
    m_pages->addWidget(m_grid);
    connect(m_feed.get(), &CubitBase::stateChanged, this, &DiscoveryGridView::render);
    // The signal tells of changes only, so the state the feed already has is shown by this first
    // call.
    render();
}

int DiscoveryGridView::currentCell() const {
    // The header knows the grid only as a scroll area because its class is local to this file. The
    // constructor stores nothing but a PostGrid in m_grid, which is what makes the cast valid here
    // and below.
    return static_cast<const PostGrid*>(m_grid)->currentCell();
}

int DiscoveryGridView::cellCount() const {
    return static_cast<const PostGrid*>(m_grid)->cellCount();
}

QRect DiscoveryGridView::cellRect(int index) const {
    return static_cast<const PostGrid*>(m_grid)->cellRect(index);
}

QString DiscoveryGridView::message() const {
    // The label keeps its last text after the page has changed, so the page decides and not the
    // text.
    return m_pages->currentWidget() == m_message ? m_message->text() : QString();
}

bool DiscoveryGridView::showsSpinner() const {
    return m_pages->currentWidget() == m_loading;
}

// Spinner and messages appear only while there are no posts. With posts on hand, loading a further
// page or failing to leaves the grid in place. An empty feed in a status other than the three
// tested shows the grid as well.
void DiscoveryGridView::render() {
    const FeedState& state = m_feed->state();
    setLabelTextColor(m_message, ZunoContextExtension::colorScheme(this).onSurface);
    if (state.status == FeedStatus::loading && state.posts.isEmpty()) {
        m_pages->setCurrentWidget(m_loading);
    } else if (state.status == FeedStatus::failure && state.posts.isEmpty()) {
        m_message->setText(failureSentence(kitTexts(this), state.errorMessage));
        m_pages->setCurrentWidget(m_message);
    } else if (state.status == FeedStatus::success && state.posts.isEmpty()) {
        m_message->setText(QStringLiteral("No results found"));
        m_pages->setCurrentWidget(m_message);
    } else {
        m_pages->setCurrentWidget(m_grid);
        // Made current first, then refreshed, so the range and the current cell follow the new
        // posts.
        static_cast<PostGrid*>(m_grid)->refresh();
    }
}
