#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

/// A widget's drawing kept as a picture of the widget's size, drawn again only when what it shows
/// changes: for the small decorations a scrolled list repaints on every step.
class KeptDrawing {
public:
    /// Copies onto `painter` what `paint` draws on a clear canvas of `widget`'s size, running `paint` only
    /// when `key` (naming everything the drawing shows), the size or the pixel ratio changed.
    void draw(QPainter& painter, const QWidget* widget, const QString& key,
              const std::function<void(QPainter&)>& paint);

private:
    QPixmap m_picture;
    QString m_key;
};
