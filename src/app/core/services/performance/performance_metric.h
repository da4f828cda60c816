/*
 * Keeps one measurement at microsecond precision and gives up that precision only when it is read
 * out in milliseconds.
 */
#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <chrono>

/// One timed run of an operation.
struct PerformanceMetric {
    QString operationName;
    std::chrono::microseconds duration{0};
    Timestamp timestamp;
    QVariantMap metadata;
    bool success = true;

    // Truncates, never rounds: 999 µs gives 0.
    qint64 durationMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    }
    QJsonObject toJson() const;
    bool operator==(const PerformanceMetric&) const = default;
};
