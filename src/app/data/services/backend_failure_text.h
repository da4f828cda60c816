#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <source_location>

/// What a screen may say of a failure. A failed backend call and an answer that could not be read speak
/// the backend's words (codes, SQL states, row counts), which belong in the log only.
class BackendFailureText {
public:
    /// The failure's own text when it is the app's (such as "Exception: User not authenticated"). For a
    /// failed backend call or an unreadable answer, nothing: the backend's words are logged as a warning,
    /// after `action` (such as "Error reading the post") and the caller's file, and the screen shows a
    /// sentence of its own.
    static std::optional<QString> shown(const std::exception_ptr& error, const QString& action,
                                        std::source_location caller = std::source_location::current());
    /// Whether `error` says that the row asked for is not there for this user: no row matched (it was
    /// deleted, its author is blocked, or it is not shared with the user) or the id cannot name one.
    static bool isMissingRow(const std::exception_ptr& error);
};
