#pragma once

#include <QStyledItemDelegate>

class ModelListModel;
class ModelListView;
struct OpenRouterModelModel;

/// Paints a catalogue row without widgets: logo, name, favourite mark and context length; up to five lines
/// of description; the price lines and the modality badges.
class ModelRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    /// `view` gives the theme, fonts and row width; `rows` the data behind the indexes.
    ModelRowDelegate(const ModelListModel* rows, ModelListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct RowLayout;
    RowLayout layoutRow(int row, int width) const;
    /// The provider's logo: the remote one while it is searched and once found, else the local mark.
    void paintLogo(QPainter& painter, const OpenRouterModelModel& model, const QString& provider,
                   const QRectF& box) const;

    const ModelListModel* m_rows;
    ModelListView* m_context;
};
