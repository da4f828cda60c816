#pragma once

#include <QString>
#include <QVariant>

/// One method invocation as it crosses a method channel.
struct MethodCall {
    QString method;
    QVariant arguments;

    bool operator==(const MethodCall&) const = default;
};
