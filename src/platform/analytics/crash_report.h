#pragma once

#include <QString>
#include <QStringList>

/// One error record for crash reporting.
struct CrashReport {
    /// Why it was recorded, such as an error code.
    QString reason;
    /// The error's text form.
    QString error;
    /// The stack as text; empty when none was captured.
    QString stackTrace;
    /// Extra lines of "key: value".
    QStringList information;
    bool fatal = false;

    bool operator==(const CrashReport&) const = default;
};
