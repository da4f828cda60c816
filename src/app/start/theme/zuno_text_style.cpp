/*
 * Turns a text style into a QFont and makes changed copies of it, leaving the original as it was.
 */
#include "start/theme/zuno_text_style.h"

#include <algorithm>

QFont ZunoTextStyle::font(double scale) const {
    QFont result(family);
    // QFont refuses pixel sizes of 0 or less, hence the floor of 1; 10 at 0.82 gives 8.2, so 8.
    result.setPixelSize(std::max(1, qRound(size * scale)));
    result.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

ZunoTextStyle ZunoTextStyle::withColor(const QColor& newColor) const {
    ZunoTextStyle copy = *this;
    copy.color = newColor;
    return copy;
}

ZunoTextStyle ZunoTextStyle::withWeight(int newWeight) const {
    ZunoTextStyle copy = *this;
    copy.weight = newWeight;
    return copy;
}

ZunoTextStyle ZunoTextStyle::withSize(double newSize) const {
    ZunoTextStyle copy = *this;
    copy.size = newSize;
    return copy;
}
