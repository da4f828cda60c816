#pragma once

#include "shared/widgets/zuno_glyph.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

#include <functional>

class ModelListView;
class QKeyEvent;
class QMenu;
class QPainter;
class QRect;

/// One action of a model row: a button of its swipe pane, an entry of its context menu and a key.
struct ModelRowAction {
    QString id;
    QString text;
    ZunoGlyph glyph = ZunoGlyph::none;
    QColor background;
    QColor foreground;
    QKeySequence shortcut;
};

/// The actions of a model list's rows: a horizontal drag pushes a row aside and reveals a pane of its
/// actions at the trailing end, a fixed share of the row wide; the same actions are on the row's context
/// menu (right click, the menu key or Shift+F10) and on their keys for the current row. One pane is open
/// at a time; a press beside it, a scroll or new rows close it.
class ModelRowSwipe : public QObject {
    Q_OBJECT

public:
    using ActionsOf = std::function<QList<ModelRowAction>(int row)>;

    /// Serves `view`'s rows; the pane is `paneFraction` of a row wide (0.25 in the catalogue sheet).
    ModelRowSwipe(ModelListView* view, double paneFraction, ActionsOf actionsOf);

    double paneFraction() const { return m_paneFraction; }
    int paneWidth(int rowWidth) const;
    /// The row whose pane is open or being dragged, or -1.
    int openRow() const;
    /// How far `row` is pushed aside: 0 for a closed pane, the pane's width for an open one.
    int offsetOf(int row) const;
    QList<ModelRowAction> actionsOf(int row) const { return m_actionsOf(row); }
    void openPane(int row);
    void closePane();

    /// Paints the uncovered part of `row`'s pane at the trailing end of `rowRect`.
    void paintPane(QPainter& painter, const QRect& rowRect, int row) const;
    /// Pops up `row`'s context menu at `globalPos` (it deletes itself when closed) and returns it.
    QMenu* popupMenu(int row, const QPoint& globalPos);

Q_SIGNALS:
    /// The action `actionId` of `row` was chosen, by the pane, the menu or its key.
    void triggered(int row, const QString& actionId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool viewportEvent(QEvent* event);
    bool viewKeyEvent(QKeyEvent* event);
    /// The action of the open pane under `pos`, or -1.
    int paneActionAt(const QPoint& pos) const;
    void trigger(int row, const QString& actionId);
    void setOffset(int row, int offset);

    ModelListView* m_view;
    double m_paneFraction;
    ActionsOf m_actionsOf;
    QPersistentModelIndex m_openIndex;
    int m_offset = 0;

    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPos;
    int m_pressOffset = 0;
    int m_pressedAction = -1;
    bool m_pressConsumed = false;
    bool m_dragging = false;
};
