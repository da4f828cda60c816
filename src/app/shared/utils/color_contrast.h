#pragma once

#include <QColor>

namespace ColorContrast {

/// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ratio(const QColor& a, const QColor& b);

/// `ink`, or the nearest shade of it towards black or white (whichever lies away from `ground`) that
/// stands out from `ground` by at least `least`; black or white itself when no shade does.
QColor readableOn(const QColor& ink, const QColor& ground, double least);

/// `over` laid on the opaque `base`, as it shows.
QColor blended(const QColor& base, const QColor& over);

}  // namespace ColorContrast
