#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>

/// Turning shapes (the arcs of spinners, the glow's box) drawn as pictures made once and turned for each
/// frame: a smoothed shape filled or stroked anew splits each row it crosses into many spans, which Qt
/// hands to its pool of painting threads, waking them for every frame, where a picture turned with smooth
/// scaling covers one span a row.
namespace TurnedPicture {

/// A transparent picture of `size` logical pixels at `ratio`.
inline QImage blank(QSize size, qreal ratio) {
    QImage picture((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

/// A transparent picture of `size` logical pixels at `ratio` holding the arc of the ellipse in `box`,
/// from 3 o'clock counter-clockwise over `spanDegrees`, stroked smoothly with `pen`.
inline QImage arc(QSize size, qreal ratio, const QRectF& box, const QPen& pen, int spanDegrees) {
    QImage picture = blank(size, ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.drawArc(box, 0, spanDegrees * 16);
    return picture;
}

/// Whether `picture` was made for `size` logical pixels at `ratio`.
inline bool fits(const QImage& picture, QSize size, qreal ratio) {
    return picture.devicePixelRatio() == ratio && picture.size() == (QSizeF(size) * ratio).toSize();
}

/// Draws `picture` at the painter's origin turned clockwise by `degrees` about `centre`.
inline void draw(QPainter& painter, const QImage& picture, QPointF centre, double degrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-centre);
    painter.drawImage(QPointF(0, 0), picture);
    painter.restore();
}

}  // namespace TurnedPicture
