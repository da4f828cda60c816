#include "shared/services/dialogs.h"

#include "shared/widgets/zuno_alert_dialog.h"

#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <memory>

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

// Resumes the waiting coroutine once: with the chosen action, or with nothing when the dialog is
// destroyed first (its window closed).
class DialogClosed {
public:
    explicit DialogClosed(ZunoModalDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return m_dialog == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = m_state;
        QObject::connect(m_dialog, &ZunoModalDialog::finished, m_dialog, [state, waiting](const QString& id) {
            if (!state->resumed) {
                state->resumed = true;
                state->answer = id;
                waiting.resume();
            }
        });
        QObject::connect(m_dialog, &QObject::destroyed, [state, waiting] {
            if (!state->resumed) {
                state->resumed = true;
                waiting.resume();
            }
        });
    }
    QString await_resume() const { return m_state->answer; }

private:
    struct State {
        bool resumed = false;
        QString answer;
    };
    QPointer<ZunoModalDialog> m_dialog;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

QCoro::Task<QString> Dialogs::show(QWidget* context, ZunoModalDialog* dialog) {
    records().append(recordOf(*dialog));
    if (!queuedAnswers().isEmpty()) {
        const QString answer = queuedAnswers().takeFirst();
        delete dialog;
        co_return answer;
    }
    QWidget* window = context != nullptr ? context->window() : nullptr;
    if (window == nullptr) {
        delete dialog;
        co_return QString();
    }
    dialog->setParent(window);
    dialog->setGeometry(window->rect());
    dialog->show();
    dialog->raise();
    dialog->setFocus();
    const QString answer = co_await DialogClosed(dialog);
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
