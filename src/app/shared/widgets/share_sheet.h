#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;
class UrlLauncher;

/// The app's share dialog: a sheet over the window that offers where a text or a file can go, and sends
/// it there once one is picked. It goes through Sheets, so tests answer it with a target's id.
class ShareSheet {
public:
    enum class Target { copy, mail, fileManager };

    /// The id a sheet's answer carries for `target`: "copy", "mail" or "fileManager".
    static QString targetId(Target target);

    /// Offers "Copy" (the clipboard) and "Mail" (a new mail with `text` as its body) for `text`; the
    /// target picked, after the text went there, or none when the sheet was dismissed.
    static QCoro::Task<std::optional<Target>> shareText(QWidget* context, QString text,
                                                        UrlLauncher* launcher = nullptr);
    /// Offers "Copy" (the file on the clipboard) and "Show in file manager" (its folder) for the file at
    /// `path`; as shareText.
    static QCoro::Task<std::optional<Target>> shareFile(QWidget* context, QString path,
                                                        UrlLauncher* launcher = nullptr);
};
