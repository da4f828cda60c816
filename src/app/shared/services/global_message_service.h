#pragma once

#include "shared/enums/message_type.h"

#include <QString>

#include <chrono>

class QWidget;

/// Shows a toast from anywhere: bottom centre, 30 up from the edge, for 5 s unless told otherwise, one at a
/// time, through the toast host above the navigator widget.
class GlobalMessageService {
public:
    static constexpr std::chrono::milliseconds kDuration{5000};
    static constexpr int kBottomOffset = -30;

    /// Shows a toast of `type` with `text`; does nothing when no navigator is mounted or no toast host is
    /// above it, and logs an error when no navigator was ever set.
    static void show(MessageType type, const QString& text, std::chrono::milliseconds duration = kDuration);

    /// The widget that stands for the app's navigator; the service keeps a guarded pointer to it.
    static void setNavigator(QWidget* navigator);
};
