#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

/// The index of the frame showing the largest part of `rect`; ties keep the earlier frame, a rect meeting
/// none gives the first. With no frames it logs an error line and gives none.
std::optional<qsizetype> findScreenIndex(const QRectF& rect, const QList<QRectF>& screenFrames);
/// The screen showing the largest part of `rect` (global coordinates), over the screens in Qt's order;
/// the primary screen (possibly none) when there is no screen.
QScreen* findScreen(const QRectF& rect);
/// "(x, y, width, height)".
QString rectText(const QRectF& rect);
