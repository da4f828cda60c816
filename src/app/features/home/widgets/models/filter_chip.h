#pragma once

#include "features/home/widgets/models/press_scale_button.h"

#include "data/models/output_modality.h"

class QVariantAnimation;

/// One output kind of the filter bar: its glyph and label on a tint of the kind's colour when selected.
/// A click asks for the opposite selection through `selectionRequested`; the owner decides and calls
/// `setSelected`, whose change of fill and border animates over 200 ms.
class FilterChip : public PressScaleButton {
    Q_OBJECT

public:
    FilterChip(OutputModality modality, bool selected, QWidget* parent = nullptr);

    OutputModality modality() const { return m_modality; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionRequested(bool selected);

protected:
    void paintContent(QPainter& painter, const QRectF& box) override;

private:
    void describeForAssistiveTechnologies();
    QFont labelFont() const;

    OutputModality m_modality;
    bool m_selected;
    QVariantAnimation* m_selectionAnimation;
    double m_selection;
};
