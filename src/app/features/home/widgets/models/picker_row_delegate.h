#pragma once

#include "features/home/widgets/models/model_row_delegate.h"

class PickerListView;
class PickerLogoCache;

/// A picker row: the catalogue row moved aside by the open part of its swipe pane, which shows "Info" and
/// the favourite action, and the provider logos of the picker's logo cache.
class PickerRowDelegate : public ModelRowDelegate {
    Q_OBJECT

public:
    static constexpr int kLogoSize = 16;

    PickerRowDelegate(const ModelListModel* rows, PickerListView* view, PickerLogoCache* logos);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void paintLogo(QPainter& painter, const QString& provider, const QRectF& box) const override;

private:
    const ModelListModel* m_pickerRows;
    PickerListView* m_view;
    PickerLogoCache* m_logos;
};
