#pragma once

#include "data/models/output_modality.h"

#include "shared/widgets/zuno_widget.h"

#include <QList>

class ClearFiltersButton;
class FilterChip;
class QLabel;

/// "Filter:" and one chip per output kind, then "Clear" while any kind is selected. It shows the filter
/// set its owner keeps and reports each change through `filterChanged`.
class OutputModalityFilterBar : public ZunoWidget {
    Q_OBJECT

public:
    explicit OutputModalityFilterBar(QWidget* parent = nullptr);

    void setSelectedFilters(const QList<OutputModality>& filters);

Q_SIGNALS:
    /// `selected` tells whether the kind is now wanted; the clear button reports every selected kind
    /// as unwanted, in selection order.
    void filterChanged(OutputModality modality, bool selected);

protected:
    void applyTheme() override;

private:
    QLabel* m_caption;
    QList<FilterChip*> m_chips;
    ClearFiltersButton* m_clearButton;
    QList<OutputModality> m_filters;
};
