#pragma once

#include <QString>

#include <optional>

/// The outcome of checking one file before it joins the pending attachments.
struct FileCheckResult {
    bool isValid = true;
    /// Why the file failed; set only when it is not valid.
    std::optional<QString> errorMessage{};
    /// A remark on a file that passed.
    std::optional<QString> warning{};

    static FileCheckResult valid() { return {}; }
    static FileCheckResult error(const QString& message) {
        return {.isValid = false, .errorMessage = message};
    }
    static FileCheckResult withWarning(const QString& message) { return {.warning = message}; }

    bool operator==(const FileCheckResult&) const = default;
};
