#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QWidget>

/// The runs of pixel rows [first, last] of `widget` that hold ink, top to bottom: pixels of another colour
/// than its background, the colour most of its pixels have. A text line is one run.
inline QList<QPair<int, int>> inkRowRuns(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    QList<QPair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) {
            ink = image.pixel(x, y) != background;
        }
        if (!ink) {
            continue;
        }
        if (!runs.isEmpty() && runs.last().second == y - 1) {
            runs.last().second = y;
        } else {
            runs.append({y, y});
        }
    }
    return runs;
}
