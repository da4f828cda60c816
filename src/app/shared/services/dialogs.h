#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class ZunoModalDialog;

/// The one way the app shows a modal dialog, so tests can answer dialogs without showing them.
class Dialogs {
public:
    /// What a dialog showed, as tests read it back.
    struct Record {
        QString objectName;
        QString title;
        QString iconRole;
        QStringList texts;
        /// The action ids in button order.
        QStringList actions;
        bool dismissible = true;
    };

    /// Shows `dialog` over the whole window of `context` and completes with the id of the action that
    /// closed it, or the empty text when it was dismissed or its window went away. Takes `dialog`. An
    /// alert is recorded with its texts and actions, any other dialog with its name and window title.
    static QCoro::Task<QString> show(QWidget* context, ZunoModalDialog* dialog);

    /// Test hook: the next dialog is not shown but answered at once with `actionId`; answers queue up.
    static void setNextAnswer(const QString& actionId);
    /// Every dialog asked for since the last clearHistory, answered by the hook or shown.
    static const QList<Record>& history();
    /// Forgets the queued answers and the history.
    static void clearHistory();
};
