#pragma once

#include "start/router/route_page.h"

#include <QString>

#include <functional>

class QWidget;

/// The page factory of every route: a page that appears and goes at once, without transition.
class MultiplatformPage {
public:
    static RoutePage create(std::function<QWidget*()> child, const QString& key, const QString& name = {});
};
