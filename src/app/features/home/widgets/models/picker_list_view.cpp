/*
 * Handles the mouse, menu and keyboard for a list whose rows slide open to show two actions. A
 * press stores the row and how much of its pane shows, a move past the threshold turns into a
 * swipe, and the release settles the pane, triggers an action, closes the pane or reports a tap.
 * m_swipeRow and m_revealed hold the one open pane, and setRevealed keeps them consistent and
 * repaints the rows concerned.
 */
#include "features/home/widgets/models/picker_list_view.h"

#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/picker_logo_cache.h"
#include "features/home/widgets/models/picker_row_delegate.h"

#include "l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Takes the part of the id before the first slash: "acme/model-1" gives "acme". A missing id, no
// slash or a leading slash gives an empty string.
QString pickerProviderOf(const OpenRouterModelModel& model) {
    const QString id = model.id.value_or(QString());
    const qsizetype slash = id.indexOf(u'/');
    return slash > 0 ? id.left(slash) : QString();
}

}  // namespace

PickerListView::PickerListView(PickerLogoCache* logos, QWidget* parent)
    : ModelListView(parent), m_logos(logos) {
    setObjectName(QStringLiteral("pickerListView"));
    rows()->setRowStyle(ModelListModel::RowStyle::picker);
    QAbstractItemDelegate* catalogueDelegate = itemDelegate();
    setItemDelegate(new PickerRowDelegate(rows(), this, logos));
    // setItemDelegate does not delete the delegate it replaces, so that is done here, and only
    // after the view has stopped using it.
    delete catalogueDelegate;
    setFocusPolicy(Qt::StrongFocus);
    connect(m_logos, &PickerLogoCache::logoChanged, this, [this](const QString& provider) {
        // Several rows can share a provider, so the scan goes through the whole list; dataChanged
        // makes the view repaint the matches.
        for (int row = 0; row < rows()->rowCount(); ++row) {
            if (pickerProviderOf(rows()->modelAt(row)) == provider) {
                const QModelIndex index = rows()->index(row, 0);
                Q_EMIT rows()->dataChanged(index, index);
            }
        }
    });
    // The open pane is remembered by plain row number, which would point at an unrelated row after
    // a reset.
    connect(rows(), &QAbstractItemModel::modelReset, this, [this] {
        m_swipeRow = -1;
        m_revealed = 0;
    });
}

int PickerListView::paneWidth() const {
    return static_cast<int>(viewport()->width() * kPaneFraction);
}

// A width of 0 or less closes the pane and clears m_swipeRow. When the pane moves from one row to
// another, the earlier row is repainted too, or it would keep showing its buttons.
void PickerListView::setRevealed(int row, int revealed) {
    const int previous = m_swipeRow;
    m_swipeRow = revealed > 0 ? row : -1;
    m_revealed = qBound(0, revealed, paneWidth());
    if (previous >= 0 && previous != m_swipeRow) {
        viewport()->update(visualRect(rows()->index(previous, 0)));
    }
    if (row >= 0) {
        viewport()->update(visualRect(rows()->index(row, 0)));
    }
}

void PickerListView::openPane(int row) {
    if (row >= 0 && row < rows()->rowCount()) {
        setRevealed(row, paneWidth());
    }
}

void PickerListView::closePane() {
    setRevealed(m_swipeRow, 0);
}

QRect PickerListView::actionRect(int row, SwipeAction action) const {
    const QRect box = visualRect(rows()->index(row, 0));
    const int pane = static_cast<int>(viewport()->width() * kPaneFraction);
    // For a row from 0 to 399 in a viewport 400 wide, the pane is 200: info starts at 399 + 1 -
    // 200 = 200 and favorite at 300, each 100 wide.
    const int left = box.right() + 1 - pane + (action == SwipeAction::favorite ? pane / 2 : 0);
    return {left, box.top(), pane / 2, box.height()};
}

void PickerListView::mousePressEvent(QMouseEvent* event) {
    m_pressPos = event->position().toPoint();
    m_pressRow = indexAt(m_pressPos).row();
    m_pressRevealed = m_pressRow >= 0 && m_pressRow == m_swipeRow ? m_revealed : 0;
    m_dragging = false;
    // The base handler is not called, so the current row and the focus are set here.
    if (m_pressRow >= 0) {
        setCurrentIndex(rows()->index(m_pressRow, 0));
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PickerListView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0) {
        ModelListView::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - m_pressPos;
    // With the threshold of 8, a move of (-9, 4) starts a swipe, while (-8, 0) is too short and
    // (-9, 12) too steep. Once started, vertical drift no longer matters.
    if (!m_dragging && qAbs(moved.x()) > kSwipeThreshold && qAbs(moved.x()) > qAbs(moved.y())) {
        m_dragging = true;
    }
    if (m_dragging) {
        setRevealed(m_pressRow, m_pressRevealed - moved.x());
    }
    event->accept();
}

void PickerListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const int row = m_pressRow;
    m_pressRow = -1;
    if (m_dragging) {
        m_dragging = false;
        // Past half of the pane it stays open, else it closes.
        setRevealed(row, m_revealed * 2 >= paneWidth() ? paneWidth() : 0);
        event->accept();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (m_swipeRow >= 0) {
        // Copied because closePane resets m_swipeRow to -1 before the signal goes out.
        const int open = m_swipeRow;
        for (const SwipeAction action : {SwipeAction::info, SwipeAction::favorite}) {
            if (row == open && actionRect(open, action).contains(at)) {
                closePane();
                Q_EMIT actionTriggered(open, action);
                event->accept();
                return;
            }
        }
        // A tap anywhere else only closes the open pane.
        closePane();
        event->accept();
        return;
    }
    if (row >= 0 && indexAt(at).row() == row) {
        Q_EMIT rowTapped(row);
    }
    event->accept();
}

// Does nothing on purpose: m_pressRow is already -1 from the first release, so the second release
// of a double click reports no further tap.
void PickerListView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void PickerListView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = indexAt(event->pos()).row();
    if (row < 0) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pickerRowMenu"));
    QAction* info = menu.addAction(texts.info());
    QAction* favorite = menu.addAction(rows()->isFavorite(row) ? texts.remove() : texts.favorite());
    const QAction* chosen = menu.exec(event->globalPos());
    // exec() returns null when the menu is dismissed, which matches neither entry. Both wordings
    // of the favourite entry emit the same action.
    if (chosen == info) {
        Q_EMIT actionTriggered(row, SwipeAction::info);
    } else if (chosen == favorite) {
        Q_EMIT actionTriggered(row, SwipeAction::favorite);
    }
}

void PickerListView::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
    if (row >= 0) {
        switch (event->key()) {
            case Qt::Key_I:
                Q_EMIT actionTriggered(row, SwipeAction::info);
                return;
            case Qt::Key_F:
                Q_EMIT actionTriggered(row, SwipeAction::favorite);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Q_EMIT rowTapped(row);
                return;
            case Qt::Key_Escape:
                if (m_swipeRow >= 0) {
                    closePane();
                    return;
                }
                break;
            default:
                break;
        }
    }
    ModelListView::keyPressEvent(event);
}
