#pragma once

#include <QString>

/// The methods a listener sends over an event channel to start and to stop its stream.
namespace EventStreamMethods {

inline const QString listen = QStringLiteral("listen");
inline const QString cancel = QStringLiteral("cancel");

}  // namespace EventStreamMethods
