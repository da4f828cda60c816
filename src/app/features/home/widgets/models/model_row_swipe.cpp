/*
 * Lets a list row be pulled aside to uncover its action buttons, and offers the same actions by
 * menu and key. As an event filter on the view and its viewport, it turns mouse events into one
 * shared pair, the open index and its offset, which setOffset updates and paintPane and
 * paneActionAt read. A press records the starting point, moves shift the offset, and the release
 * settles it or picks a button. Pane, menu and keys all end in trigger, which closes the pane
 * before it emits.
 */
#include "features/home/widgets/models/model_row_swipe.h"

#include "features/home/widgets/models/model_list_view.h"

#include "start/theme/zuno_context_extension.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kSwipeActionGap = 4;
constexpr int kSwipeActionRadius = 12;
constexpr int kSwipeGlyphSize = 18;

}  // namespace

// Mouse and context menu events reach the viewport but key presses reach the view itself, so both
// get the filter. The view must already have its model, whose reset signal is connected here.
ModelRowSwipe::ModelRowSwipe(ModelListView* view, double paneFraction, ActionsOf actionsOf)
    : QObject(view), m_view(view), m_paneFraction(paneFraction), m_actionsOf(std::move(actionsOf)) {
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ModelRowSwipe::closePane);
    // A reset invalidates the persistent indexes, so the state is dropped directly instead of
    // through setOffset. Clearing the drag flag keeps a later release from snapping a row that is
    // gone.
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] {
        m_openIndex = QPersistentModelIndex();
        m_offset = 0;
        m_dragging = false;
    });
    view->setRowSwipe(this);
}

int ModelRowSwipe::paneWidth(int rowWidth) const {
    return qRound(rowWidth * m_paneFraction);
}

int ModelRowSwipe::openRow() const {
    return m_openIndex.isValid() ? m_openIndex.row() : -1;
}

// Removing the open row invalidates m_openIndex but leaves m_offset as it was; openRow() is then
// -1, and the test for row >= 0 keeps a caller passing -1 from getting the stale offset.
int ModelRowSwipe::offsetOf(int row) const {
    return row >= 0 && row == openRow() ? m_offset : 0;
}

void ModelRowSwipe::openPane(int row) {
    const QModelIndex index = m_view->model()->index(row, 0);
    if (index.isValid()) {
        setOffset(row, paneWidth(m_view->visualRect(index).width()));
    }
}

void ModelRowSwipe::closePane() {
    if (m_openIndex.isValid()) {
        setOffset(m_openIndex.row(), 0);
    }
}

// Offset 0 means closed, so the index is cleared with it. With one index and one offset, opening
// row 5 while row 2 is open closes row 2, which needs its repaint before its index is overwritten.
void ModelRowSwipe::setOffset(int row, int offset) {
    const QModelIndex index = m_view->model()->index(row, 0);
    if (m_openIndex.isValid() && m_openIndex != index) {
        m_view->viewport()->update(m_view->visualRect(m_openIndex));
    }
    m_offset = offset;
    m_openIndex = offset > 0 ? QPersistentModelIndex(index) : QPersistentModelIndex();
    m_view->viewport()->update(m_view->visualRect(index));
}

void ModelRowSwipe::paintPane(QPainter& painter, const QRect& rowRect, int row) const {
    const int shown = offsetOf(row);
    if (shown <= 0) {
        return;
    }
    const QList<ModelRowAction> actions = m_actionsOf(row);
    if (actions.isEmpty()) {
        return;
    }
    const QFont font =
        ZunoContextExtension::font(m_view, ZunoContextExtension::textTheme(m_view).labelMedium);
    // QRect::right() is the last pixel inside, hence the + 1: for a row from 0 to 399 with 100
    // shown, the pane starts at 300. paneActionAt builds the same rectangle, so change both
    // together.
    const QRect pane(rowRect.right() - shown + 1, rowRect.top(), shown, rowRect.height());
    // The buttons share the width shown now, so they grow during a drag: two actions get 25 pixels
    // each at 50 shown and 50 each at 100.
    const double width = static_cast<double>(pane.width()) / actions.size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const ModelRowAction& action = actions.at(i);
        const QRectF box = QRectF(pane.left() + i * width, pane.top(), width, pane.height())
                               .adjusted(kSwipeActionGap, 0, 0, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(action.background);
        painter.drawRoundedRect(box, kSwipeActionRadius, kSwipeActionRadius);
        const QFontMetricsF metrics(font);
        const double contentHeight = kSwipeGlyphSize + 4 + metrics.height();
        const double top = box.center().y() - contentHeight / 2;
        ZunoGlyphs::paint(
            painter, action.glyph,
            QRectF(box.center().x() - kSwipeGlyphSize / 2.0, top, kSwipeGlyphSize, kSwipeGlyphSize),
            action.foreground);
        painter.setPen(action.foreground);
        const QRectF textBox(box.left() + 2, top + kSwipeGlyphSize + 4, box.width() - 4, metrics.height());
        painter.drawText(textBox, Qt::AlignCenter,
                         metrics.elidedText(action.text, Qt::ElideRight, textBox.width()));
    }
    painter.restore();
}

int ModelRowSwipe::paneActionAt(const QPoint& pos) const {
    if (!m_openIndex.isValid() || m_offset <= 0) {
        return -1;
    }
    const QRect row = m_view->visualRect(m_openIndex);
    const QRect pane(row.right() - m_offset + 1, row.top(), m_offset, row.height());
    if (!pane.contains(pos)) {
        return -1;
    }
    const qsizetype count = m_actionsOf(m_openIndex.row()).size();
    if (count == 0) {
        return -1;
    }
    // Maps the position to an equal share of the pane: 75 pixels into a pane of 100 with two
    // actions gives 75 * 2 / 100 = 1, the second button.
    return qMin(static_cast<int>(count) - 1,
                (pos.x() - pane.left()) * static_cast<int>(count) / pane.width());
}

QMenu* ModelRowSwipe::popupMenu(int row, const QPoint& globalPos) {
    auto* menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("modelRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so rows may move or vanish while the menu is up. The persistent
    // index follows its row, and an entry chosen after the row is gone does nothing.
    const QPersistentModelIndex index(m_view->model()->index(row, 0));
    for (const ModelRowAction& action : m_actionsOf(row)) {
        QAction* entry = menu->addAction(action.text);
        entry->setObjectName(action.id);
        entry->setShortcut(action.shortcut);
        const QString id = action.id;
        connect(entry, &QAction::triggered, this, [this, index, id] {
            if (index.isValid()) {
                trigger(index.row(), id);
            }
        });
    }
    menu->popup(globalPos);
    return menu;
}

void ModelRowSwipe::trigger(int row, const QString& actionId) {
    closePane();
    Q_EMIT triggered(row, actionId);
}

bool ModelRowSwipe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport()) {
        return viewportEvent(event);
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        return viewKeyEvent(static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool ModelRowSwipe::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            m_dragging = false;
            m_pressConsumed = false;
            m_pressedAction = -1;
            m_pressIndex = m_view->indexAt(pos);
            m_pressPos = pos;
            m_pressOffset = offsetOf(m_pressIndex.isValid() ? m_pressIndex.row() : -1);
            if (mouse->button() != Qt::LeftButton || !m_openIndex.isValid()) {
                return false;
            }
            // With a pane open, a press on one of its actions picks it and any other press closes it.
            m_pressConsumed = true;
            m_pressedAction = paneActionAt(pos);
            // A press on another row closes the pane now; on the open row the decision waits for
            // the release, since the press may still become a drag.
            if (m_pressedAction < 0 && m_pressIndex != m_openIndex) {
                closePane();
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton) || !m_pressIndex.isValid() || m_pressedAction >= 0) {
                return m_pressConsumed;
            }
            const QPoint moved = mouse->position().toPoint() - m_pressPos;
            if (!m_dragging) {
                // A drag starts once the pointer has gone the drag distance and further sideways
                // than up or down: with a distance of 10, (-12, 5) starts one and (-12, 15) does
                // not.
                if (qAbs(moved.x()) < QApplication::startDragDistance() ||
                    qAbs(moved.x()) <= qAbs(moved.y())) {
                    return m_pressConsumed;
                }
                m_dragging = true;
            }
            const int most = paneWidth(m_view->visualRect(m_pressIndex).width());
            // Leftward movement is negative, so subtracting it uncovers more: from offset 0, a
            // move of -30 gives 30. Starting from m_pressOffset lets an open pane be dragged shut
            // without a jump.
            setOffset(m_pressIndex.row(), std::clamp(m_pressOffset - moved.x(), 0, most));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (m_dragging) {
                m_dragging = false;
                const int most = paneWidth(m_view->visualRect(m_pressIndex).width());
                // Half the pane or more snaps open, less snaps shut: with a pane of 100, an offset
                // of 50 opens and 49 closes.
                setOffset(m_pressIndex.row(), m_offset * 2 >= most ? most : 0);
                return true;
            }
            if (!m_pressConsumed) {
                return false;
            }
            m_pressConsumed = false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int action = paneActionAt(mouse->position().toPoint());
            // A button fires only when press and release fall on the same one. The row is copied
            // first because trigger clears m_openIndex.
            if (action >= 0 && action == m_pressedAction) {
                const int row = m_openIndex.row();
                trigger(row, m_actionsOf(row).at(action).id);
            } else if (m_pressIndex == m_openIndex) {
                closePane();
            }
            m_pressedAction = -1;
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // Qt delivers the second press of a quick pair as a double click, so it needs its own
            // swallowing while a pane is open.
            return m_openIndex.isValid();
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            const QModelIndex index = menuEvent->reason() == QContextMenuEvent::Mouse
                                          ? m_view->indexAt(menuEvent->pos())
                                          : m_view->currentIndex();
            if (!index.isValid()) {
                return false;
            }
            const QPoint at = menuEvent->reason() == QContextMenuEvent::Mouse
                                  ? menuEvent->globalPos()
                                  : m_view->viewport()->mapToGlobal(m_view->visualRect(index).center());
            popupMenu(index.row(), at);
            return true;
        }
        default:
            return false;
    }
}

bool ModelRowSwipe::viewKeyEvent(QKeyEvent* event) {
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) {
        return false;
    }
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        popupMenu(current.row(), m_view->viewport()->mapToGlobal(m_view->visualRect(current).center()));
        return true;
    }
    if (event->key() == Qt::Key_Escape && m_openIndex.isValid()) {
        closePane();
        return true;
    }
    // The key and its modifiers form a single stroke, so a shortcut of several strokes is no exact
    // match here.
    const QKeySequence pressed(event->keyCombination());
    for (const ModelRowAction& action : m_actionsOf(current.row())) {
        if (!action.shortcut.isEmpty() && action.shortcut.matches(pressed) == QKeySequence::ExactMatch) {
            trigger(current.row(), action.id);
            return true;
        }
    }
    return false;
}
