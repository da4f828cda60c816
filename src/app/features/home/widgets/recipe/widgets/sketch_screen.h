#pragma once

#include "features/home/widgets/recipe/widgets/sketch_painter.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

/// The sketch pad: a black page with "Cancel", the title "Sketch" and "Use" above a white canvas that
/// takes strokes from the pointer, and five colour swatches below it. The whole sketch is drawn in the
/// chosen colour. There is no undo: cancelling or opening the pad again starts from an empty canvas.
class SketchScreen : public QWidget {
    Q_OBJECT

public:
    /// The side of the square picture "Use" records.
    static constexpr int kPictureSide = 500;

    SketchScreen(std::function<void(std::optional<QByteArray>)> onSave, std::function<void()> onCancel,
                 QWidget* parent = nullptr);

    /// The PNG of `points` in `color` on a white square of kPictureSide, unscaled, strokes beyond it cut
    /// off; none when encoding failed.
    static std::optional<QByteArray> renderPicture(const SketchPainter::Points& points, const QColor& color);

    /// The swatches' colours in their order: black, red, blue (the theme's cyan when it has one), yellow,
    /// green.
    QList<QColor> swatchColors() const;
    const SketchPainter::Points& points() const { return m_points; }
    const QColor& selectedColor() const { return m_selectedColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Canvas;
    class Swatch;

    void selectColor(const QColor& color);
    void save();

    std::function<void(std::optional<QByteArray>)> m_onSave;
    SketchPainter::Points m_points;
    QColor m_selectedColor = Qt::black;
    Canvas* m_canvas = nullptr;
    QList<Swatch*> m_swatches;
};
