#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;

/// The host's one way to show a modal alert, so tests can answer alerts without waiting for a person.
class HostAlert {
public:
    /// What an alert shows.
    struct Record {
        QString message;
        QString informativeText;
        /// The buttons in order; the first is the default.
        QStringList buttons;
    };

    /// Shows a warning alert and returns the index of the button chosen, or -1 when it was closed otherwise.
    static int runWarning(const Record& alert);

    /// Test hook: the next alert is answered with `button` instead of waiting; answers queue up.
    static void setNextAnswer(int button);
    /// Test hook: called with each answered alert's box, shown and laid out, before it is answered.
    static void setInspector(std::function<void(QMessageBox&)> inspector);
    /// Every alert since the last clearHistory.
    static const QList<Record>& history();
    /// Forgets the queued answers, the inspector and the history.
    static void clearHistory();
};
