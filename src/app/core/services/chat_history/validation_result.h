#pragma once

#include <QStringList>

/// What a check of a chat found: errors block the save, warnings are only logged.
struct ValidationResult {
    QStringList errors{};
    QStringList warnings{};

    bool hasErrors() const { return !errors.isEmpty(); }
    bool hasWarnings() const { return !warnings.isEmpty(); }

    bool operator==(const ValidationResult&) const = default;
};
