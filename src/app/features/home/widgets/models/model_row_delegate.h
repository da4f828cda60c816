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

protected:
    /// Draws the provider's logo into `box`; the app's own mark of the provider by default.
    virtual void paintLogo(QPainter& painter, const QString& provider, const QRectF& box) const;

private:
    struct RowLayout;
    RowLayout layoutRow(int row, int width) const;

    const ModelListModel* m_rows;
    QListView* m_context;
};
