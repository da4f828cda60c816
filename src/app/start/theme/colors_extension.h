#pragma once

#include <QColor>

/// The twelve extra colours of the Zuno theme, the same in the light and the dark theme.
struct ColorsExtension {
    QColor red;
    QColor orange;
    QColor darkGreen;
    QColor grey;
    QColor cyan;
    QColor mint;
    QColor pink;
    QColor teal;
    QColor yellow;
    QColor fuchsia;
    QColor indigo;
    QColor turquoise;

    bool operator==(const ColorsExtension&) const = default;

    /// The extension both themes carry.
    static ColorsExtension standard();

    /// The receiver itself when `other` is null; otherwise the four fixed colours of `standard()` and the
    /// eight palette colours interpolated by `t` between the receiver's and `other`'s.
    ColorsExtension lerp(const ColorsExtension* other, double t) const;

    /// One of red, orange, cyan, mint, pink, teal, yellow, fuchsia, indigo and turquoise, with equal chance.
    QColor getRandomColor() const;
};
