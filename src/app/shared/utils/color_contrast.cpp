/*
 * Measures contrast from relative luminance and searches for a readable shade by mixing colours
 * channel by channel.
 */
#include "shared/utils/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Each channel is made linear before weighting; the weights add up to 1, so white gives 1 and
// black 0.
double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// A share of 0 gives from, 1 gives to; the result is opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

}  // namespace

namespace ColorContrast {

double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& ink, const QColor& ground, double least) {
    // Near 0.18 black and white contrast about equally, at roughly 4.6 to 1.
    const QColor end = luminance(ground) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Steps of 5 percent, starting with the unchanged ink.
    for (int step = 0; step <= 20; ++step) {
        const QColor shade = mixed(ink, end, step / 20.0);
        if (ratio(shade, ground) >= least) {
            return shade;
        }
    }
    return end;
}

QColor blended(const QColor& base, const QColor& over) {
    // The alpha becomes the share: 0.25 moves a quarter of the way to over.
    return mixed(base, QColor::fromRgbF(over.redF(), over.greenF(), over.blueF()), over.alphaF());
}

}  // namespace ColorContrast
