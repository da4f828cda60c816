#pragma once

#include <QByteArray>
#include <QString>

/// The private folder dictation writes its screenshots to: only this user may open it (0700) or the
/// files in it (0600). The host never deletes them; the App refers to them where they lie.
class VoiceScreenshotFolder {
public:
    /// $XDG_RUNTIME_DIR/quillox/voice-screenshots, else a folder of this user's under the temporary
    /// location.
    static QString defaultPath();
    /// "screenshot_" + the seconds in their shortest decimal form that reads back the same + ".png".
    static QString fileName(double secondsSinceEpoch);

    explicit VoiceScreenshotFolder(QString path);

    const QString& path() const { return m_path; }
    /// Writes `png` under the name for `secondsSinceEpoch`, replacing a file of that name, and returns
    /// its absolute path; empty with `error` set when the folder cannot be made or the file written.
    QString write(const QByteArray& png, double secondsSinceEpoch, QString* error) const;

private:
    bool makePrivate(QString* error) const;

    QString m_path;
};
