#pragma once

#include <QStyledItemDelegate>

class ModelListModel;
class QListView;

/// Paints a catalogue row without widgets: logo, name, favourite mark and context length; up to five lines
/// of description; the price lines and the modality badges.
class ModelRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    /// `view` gives the theme, fonts and row width; `rows` the data behind the indexes.
    ModelRowDelegate(const ModelListModel* rows, QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct RowLayout;
    RowLayout layoutRow(int row, int width) const;

    const ModelListModel* m_rows;
    QListView* m_context;
};
