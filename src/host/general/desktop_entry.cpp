/*
 * Builds the desktop entry as text, stores it and asks xdg-mime to send the scheme's links to it.
 * The text depends only on the executable path, so install() can compare it byte for byte with the
 * stored file and rewrite only on a difference, for example after the program has moved.
 */
#include "host/general/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An Exec argument in double quotes, with the characters the entry format reserves escaped.
QString quotedExec(const QString& path) {
    // The path /opt/a$b becomes "/opt/a\$b"; a space needs no escape, as the quotes already keep
    // the path in one argument.
    QString escaped;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            escaped += u'\\';
        }
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

}  // namespace

QString DesktopEntry::contents(const QString& executablePath) {
    // Both markers are filled in one pass, so a "%2" inside the path stays as it is. "%u" is no
    // marker to Qt and remains for the launcher to replace with the link.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillox\n"
               "Comment=Desktop AI assistant\n"
               "Exec=%1 %u\n"
               "Terminal=false\n"
               "NoDisplay=false\n"
               "Categories=Utility;\n"
               "MimeType=x-scheme-handler/%2;\n")
        .arg(quotedExec(executablePath), QString::fromLatin1(kScheme));
}

QString DesktopEntry::defaultApplicationsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications");
}

bool DesktopEntry::install(const QString& executablePath, const QString& applicationsDir) {
    const QByteArray wanted = contents(executablePath).toUtf8();
    const QString path = QDir(applicationsDir).filePath(QString::fromLatin1(kFileName));
    QFile existing(path);
    if (!(existing.open(QIODevice::ReadOnly) && existing.readAll() == wanted)) {
        existing.close();
        if (!QDir().mkpath(applicationsDir)) {
            return false;
        }
        // The data goes to a temporary file that commit() renames, so a failed write leaves the
        // earlier entry whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(wanted) != wanted.size() || !file.commit()) {
            return false;
        }
    }
    // Runs also when the entry was already up to date; the return value covers the file alone, not
    // the outcome of xdg-mime.
    QProcess::startDetached(QStringLiteral("xdg-mime"),
                            {QStringLiteral("default"), QString::fromLatin1(kFileName),
                             QStringLiteral("x-scheme-handler/") + QString::fromLatin1(kScheme)});
    return true;
}
