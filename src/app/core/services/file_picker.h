#pragma once

#include <QCoroTask>
#include <QList>
#include <QStringList>

/// The one way the app opens a file dialog, so tests can answer it without showing one.
class FilePicker {
public:
    enum class Kind { anyFile, images };

    /// What a dialog was asked for, as tests read it back.
    struct Request {
        Kind kind = Kind::anyFile;
        bool allowMultiple = false;
        /// Set for a save dialog: its title and the file name it suggests.
        QString saveTitle{};
        QString suggestedName{};
        bool operator==(const Request&) const = default;
    };

    /// Lets the user choose existing files of `kind` (several when `allowMultiple`) over the active
    /// window; completes with their paths, or an empty list when the dialog was cancelled or closed.
    static QCoro::Task<QStringList> pick(Kind kind, bool allowMultiple);

    /// Lets the user choose where to save a file of `kind`, titled `title` and suggesting `suggestedName`;
    /// completes with the chosen path, or an empty text when the dialog was cancelled or closed.
    static QCoro::Task<QString> saveFile(const QString& title, Kind kind, const QString& suggestedName);

    /// Test hook: the next dialog is not shown but answered at once with `paths` (an empty list cancels
    /// it; a save dialog takes the first path); answers queue up.
    static void setNextPaths(const QStringList& paths);
    /// Test hook: the next dialog is not shown but fails at once with std::runtime_error(`text`); answers
    /// queue up with those of setNextPaths.
    static void setNextFailure(const QString& text);
    /// Every dialog asked for since the last clearHistory, answered by the hook or shown.
    static const QList<Request>& history();
    /// Forgets the queued answers and the history.
    static void clearHistory();
};
