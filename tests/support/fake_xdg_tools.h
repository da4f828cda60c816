#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

/// Stand-ins for xdg-mime and xdg-open in a temporary folder that goes first on PATH while the object
/// lives. Each writes its arguments, one a line, to "<tool>.args" in that folder. xdg-mime names a handler
/// for http and https, names one but fails for the scheme "broken", and prints nothing for the rest.
class FakeXdgTools {
public:
    enum class Mime { Present, Absent };

    explicit FakeXdgTools(Mime mime = Mime::Present) : m_previousPath(qgetenv("PATH")) {
        if (mime == Mime::Present) {
            writeTool(QStringLiteral("xdg-mime"),
                      QStringLiteral("case \"$3\" in\n"
                                     "  x-scheme-handler/http|x-scheme-handler/https)"
                                     " echo browser.desktop ;;\n"
                                     "  x-scheme-handler/broken) echo broken.desktop;"
                                     " exit 3 ;;\n"
                                     "esac\n"));
        }
        writeTool(QStringLiteral("xdg-open"), {});
        // Without the real PATH behind it, no xdg-mime of the machine can stand in for the absent one.
        const QByteArray path = m_dir.path().toLocal8Bit();
        qputenv("PATH", mime == Mime::Present ? path + ':' + m_previousPath : path);
    }
    ~FakeXdgTools() { qputenv("PATH", m_previousPath); }
    FakeXdgTools(const FakeXdgTools&) = delete;
    FakeXdgTools& operator=(const FakeXdgTools&) = delete;

    /// Adds a stand-in for another program, recording its arguments the same way.
    void addTool(const QString& name) { writeTool(name, {}); }
    /// Forgets what `tool` was run with.
    void forget(const QString& tool) { QFile::remove(argsPath(tool)); }

    bool ran(const QString& tool) const { return QFile::exists(argsPath(tool)); }

    /// The arguments of the last run of `tool`; empty when it never ran.
    QStringList argumentsOf(const QString& tool) const {
        QFile file(argsPath(tool));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QString argsPath(const QString& tool) const { return m_dir.filePath(tool + QStringLiteral(".args")); }

    // The record is written aside and renamed, so a reader never sees half of it.
    void writeTool(const QString& name, const QString& body) {
        QFile script(m_dir.filePath(name));
        script.open(QIODevice::WriteOnly);
        const QString record = argsPath(name);
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && /bin/mv '%1.part' '%1'\n%2")
                .arg(record, body)
                .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};
