#pragma once

#include <QLayout>

/// The height `layout` needs at `width`: its height for that width when one of its items has one,
/// else the height of its preferred size.
inline int chatLayoutHeight(const QLayout* layout, int width) {
    return layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
}
