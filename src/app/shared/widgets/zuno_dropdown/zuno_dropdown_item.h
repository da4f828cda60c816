#pragma once

#include <QHashFunctions>
#include <QIcon>
#include <QString>

#include <functional>

class QWidget;

/// One entry of a Zuno dropdown. Entries are equal when their values are; the label does not count.
template <typename T>
struct ZunoDropdownItem {
    QString label;
    T value;
    QIcon prefixIcon;
    std::function<QWidget*()> builder;
    std::function<void()> onTap;

    bool operator==(const ZunoDropdownItem& other) const { return value == other.value; }
};

template <typename T>
size_t qHash(const ZunoDropdownItem<T>& item, size_t seed = 0) {
    return qHash(item.value, seed);
}
