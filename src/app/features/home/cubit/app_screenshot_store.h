#pragma once

#include <QByteArray>
#include <QString>

/// The app-private folder where screenshots of the captured application wait while a prompt needs
/// them: the folder is readable by the user only (0700), each file too (0600).
class AppScreenshotStore {
public:
    /// `folder` is made when the first screenshot is written.
    explicit AppScreenshotStore(QString folder);

    /// "screenshots" below the app's data location.
    static QString defaultFolder();

    /// Writes `png` as "app_screenshot_<epochMs>.png" and returns its path. Throws std::runtime_error
    /// when the folder or the file cannot be made.
    QString write(const QByteArray& png, qint64 epochMs) const;
    /// Removes the file at `path` when it lies in this folder; other paths are left alone.
    void remove(const QString& path) const;
    /// Removes every screenshot left in the folder; returns how many went.
    int removeLeftovers() const;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};
