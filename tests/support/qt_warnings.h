#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Qt's warnings while it lives.
class QtWarnings {
public:
    QtWarnings() {
        s_lines.clear();
        m_previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // The offscreen platform's notice about size hints is none of the app's doing.
                if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(u"propagateSizeHints")) {
                    s_lines.append(text);
                }
            });
    }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
