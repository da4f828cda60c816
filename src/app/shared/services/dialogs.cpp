/*
 * Shows modal dialogs as awaitable calls that yield the closing action's id. A request is first
 * recorded, then answered from the queue of preset answers if one waits, or else shown over the
 * overlay host and awaited until the dialog finishes. The queue and the records are function-local
 * statics, shared by the whole process until clearHistory empties both.
 */
#include "shared/services/dialogs.h"

#include "core/helpers/close_awaiter.h"
#include "shared/services/overlay_host.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "start/router/zuno_router.h"

#include <QWidget>

namespace {

QList<QString>& queuedAnswers() {
    static QList<QString> answers;
    return answers;
}

QList<Dialogs::Record>& records() {
    static QList<Dialogs::Record> list;
    return list;
}

Dialogs::Record recordOf(const ZunoModalDialog& dialog) {
    Dialogs::Record record;
    record.objectName = dialog.objectName();
    record.title = dialog.windowTitle();
    record.dismissible = dialog.isDismissible();
    const auto* alert = qobject_cast<const ZunoAlertDialog*>(&dialog);
    if (alert == nullptr) {
        return record;
    }
    record.title = alert->options().title;
    record.iconRole = alert->options().iconRole;
    record.texts = alert->bodyTexts();
    for (const ZunoAlertDialog::Action& action : alert->options().actions) {
        record.actions.append(action.id);
    }
    return record;
}

// The page a dialog shown from `context` acts on: the routed page that holds `context`, or the page that
// the dialog holding `context` follows.
QWidget* pageActedOn(QWidget* context) {
    // The nearest enclosing dialog ends the walk, so a dialog opened from another one follows the
    // same page as that one.
    for (QWidget* at = context; at != nullptr; at = at->parentWidget()) {
        if (const auto* dialog = qobject_cast<const ZunoModalDialog*>(at)) {
            return dialog->followedPage();
        }
    }
    return ZunoRouter::pageOf(context);
}

}  // namespace

QCoro::Task<QString> Dialogs::show(QWidget* context, ZunoModalDialog* dialog) {
    // Recorded first, because the record copies out of the dialog and the paths below may delete
    // it.
    records().append(recordOf(*dialog));
    if (!queuedAnswers().isEmpty()) {
        const QString answer = queuedAnswers().takeFirst();
        // This call owns the dialog, so a path that gives it no parent has to delete it.
        delete dialog;
        co_return answer;
    }
    QWidget* host = overlayHost(context);
    if (host == nullptr) {
        delete dialog;
        co_return QString();
    }
    QWidget* page = pageActedOn(context);
    dialog->setParent(host);
    dialog->setGeometry(host->rect());
    // The geometry above is set once; the filter lets the dialog see the host's later events.
    host->installEventFilter(dialog);
    dialog->show();
    dialog->raise();
    dialog->setFocus();
    dialog->followPage(page);
    CloseAwaiter<QString, ZunoModalDialog> closed(
        dialog, [](ZunoModalDialog* shown, CloseAwaiter<QString, ZunoModalDialog>::Deliver deliver) {
            QObject::connect(shown, &ZunoModalDialog::finished, shown, deliver);
        });
    const QString answer = co_await closed;
    co_return answer;
}

void Dialogs::setNextAnswer(const QString& actionId) {
    queuedAnswers().append(actionId);
}

const QList<Dialogs::Record>& Dialogs::history() {
    return records();
}

void Dialogs::clearHistory() {
    queuedAnswers().clear();
    records().clear();
}
