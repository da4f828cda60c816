#pragma once

#include <QPointer>
#include <QWidget>

/// Values the whole App reaches.
class GlobalConstants {
public:
    /// The global navigator key: the router's root navigator, set when the container is rebuilt.
    static QWidget* navState();
    static void setNavState(QWidget* navigator);
};
