/*
 * Supplies the fixed set of extra colours, blends two sets and picks one colour at random.
 * standard() holds the constants; lerp() starts from it and then overwrites the eight palette
 * colours through lerpColor, which works channel by channel, alpha included.
 */
#include "start/theme/colors_extension.h"

#include <QRandomGenerator>

#include <array>

namespace {

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    // Rounded, then clamped, so a `t` outside 0 to 1 cannot leave the byte range: 34 to 145 gives
    // 89.5, so 90, at 0.5, and 256, so 255, at 2.
    const auto mix = [t](int from, int to) { return qBound(0, qRound(from + (to - from) * t), 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

}  // namespace

ColorsExtension ColorsExtension::standard() {
    ColorsExtension colors;
    colors.red = QColor::fromRgba(0xFFDD2D3A);
    colors.orange = QColor::fromRgba(0xFFFC9E11);
    colors.darkGreen = QColor::fromRgba(0xFF013730);
    colors.grey = QColor::fromRgba(0xFF737475);
    colors.cyan = QColor::fromRgba(0xFF22D3EE);
    colors.mint = QColor::fromRgba(0xFF91D4B2);
    colors.pink = QColor::fromRgba(0xFFF472B6);
    colors.teal = QColor::fromRgba(0xFF009688);
    colors.yellow = QColor::fromRgba(0xFFFFDE72);
    colors.fuchsia = QColor::fromRgba(0xFFE879F9);
    colors.indigo = QColor::fromRgba(0xFF818CF8);
    colors.turquoise = QColor::fromRgba(0xFF2DD4BF);
    return colors;
}

ColorsExtension ColorsExtension::lerp(const ColorsExtension* other, double t) const {
    if (!other) {
        return *this;
    }
    // The receiver's own red, orange, darkGreen and grey are not read, so even `t` = 0 takes those
    // four from standard().
    ColorsExtension result = standard();
    result.cyan = lerpColor(cyan, other->cyan, t);
    result.mint = lerpColor(mint, other->mint, t);
    result.pink = lerpColor(pink, other->pink, t);
    result.teal = lerpColor(teal, other->teal, t);
    result.yellow = lerpColor(yellow, other->yellow, t);
    result.fuchsia = lerpColor(fuchsia, other->fuchsia, t);
    result.indigo = lerpColor(indigo, other->indigo, t);
    result.turquoise = lerpColor(turquoise, other->turquoise, t);
    return result;
}

QColor ColorsExtension::getRandomColor() const {
    // darkGreen and grey are left out. The size must match the list: a larger one would pad it
    // with invalid colours that could be drawn.
    const std::array<QColor, 10> choices{red,  orange, cyan,    mint,   pink,
                                         teal, yellow, fuchsia, indigo, turquoise};
    QRandomGenerator generator(QRandomGenerator::global()->generate());
    return choices[generator.bounded(static_cast<quint32>(choices.size()))];
}
