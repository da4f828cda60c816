#pragma once

#include <QString>

#include <source_location>

/// The Qt logging category of programming errors. It is off in the app; the test programs turn it on and
/// fail the running test on every message of it.
inline constexpr char kProgrammingErrorCategory[] = "quillox.programming";

/// Reports a fault of the app's own code that the app survives (the caller goes on with a fallback): the
/// message is logged at error level and sent to the category above, so a test catches what a user never
/// has to see end the process.
void reportProgrammingError(const QString& message,
                            std::source_location caller = std::source_location::current());
