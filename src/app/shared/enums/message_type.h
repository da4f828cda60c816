#pragma once

#include <QString>

class QWidget;

/// The kinds of toast.
enum class MessageType { success, error, info, warning };

/// "MessageType." and the value's name.
QString toString(MessageType type);

/// The localized title of `type` from the texts of `context`'s localization scope.
QString messageTypeTitle(MessageType type, const QWidget* context);
