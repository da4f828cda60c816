#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>

#include <optional>

class QVBoxLayout;

/// The rounded card the transcription page's sections stand in: the theme's surface, washed with a tint
/// when one is set, and a thin border in the outline colour unless another is set. Its column holds
/// the section's rows.
class TranscriptionCardFrame : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 16;
    static constexpr int kPadding = 16;

    explicit TranscriptionCardFrame(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    /// `color` laid over the surface at `opacity`; none for the plain surface.
    void setTint(std::optional<QColor> color, double opacity = 0);
    void setBorder(std::optional<QColor> color, double width = 1);
    /// The fill the card paints now.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
    std::optional<QColor> m_tint;
    double m_tintOpacity = 0;
    std::optional<QColor> m_border;
    double m_borderWidth = 1;
};
