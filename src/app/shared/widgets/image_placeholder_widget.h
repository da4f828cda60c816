#pragma once

#include "shared/widgets/kept_drawing.h"
#include "shared/widgets/zuno_widget.h"

#include <QString>

/// Stands in for a missing avatar: a square of twice `size` with a soft gradient and the text's initial.
class ImagePlaceholderWidget : public ZunoWidget {
    Q_OBJECT

public:
    ImagePlaceholderWidget(double size, QString text, double radius, QWidget* parent = nullptr);

    /// The first character of `text` (a whole emoji or accented letter) in upper case, "?" when empty.
    static QString initialFor(const QString& text);

    QString initial() const { return m_initial; }
    double letterSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    double m_radius;
    QString m_initial;
    KeptDrawing m_drawing;
};
