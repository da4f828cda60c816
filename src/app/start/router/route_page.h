#pragma once

#include <QString>
#include <QWidget>

#include <functional>

/// What a route gives the navigator: a key that says whether an existing page widget can be kept, a
/// name, and the routine that makes the widget when no page with the key is shown yet. Pages appear and
/// go without transition.
struct RoutePage {
    QString key;
    QString name;
    std::function<QWidget*()> child;
};
