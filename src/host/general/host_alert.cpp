/*
 * Shows warning boxes and keeps process-wide hooks beside them. Every alert is recorded first;
 * then a queued answer, if there is one, is returned at once, and otherwise the modal box waits
 * for the user.
 */
#include "host/general/host_alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct HostAlertHooks {
    QList<int> answers;
    std::function<void(QMessageBox&)> inspector;
    QList<HostAlert::Record> history;
};

HostAlertHooks& hostAlertHooks() {
    static HostAlertHooks hooks;
    return hooks;
}

}  // namespace

int HostAlert::runWarning(const Record& alert) {
    HostAlertHooks& hooks = hostAlertHooks();
    hooks.history.append(alert);
    QMessageBox box(QMessageBox::Warning, QString(), alert.message);
    box.setObjectName(QStringLiteral("hostAlert"));
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (const QString& text : alert.buttons) {
        buttons.append(
            box.addButton(text, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.isEmpty()) {
        // addButton() with a text creates a QPushButton, which is why the cast from the list's
        // base type holds.
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    }
    if (!hooks.answers.isEmpty()) {
        // Answers are used up in order: after 1 and 0 are queued, the first alert returns 1, the
        // second 0 and the third waits. The number is not checked against the buttons.
        const int answer = hooks.answers.takeFirst();
        if (hooks.inspector) {
            box.show();
            hooks.inspector(box);
        }
        return answer;
    }
    box.exec();
    // A clicked button outside the list, or none, gives -1. That includes the OK button Qt adds
    // itself when the alert names no buttons.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void HostAlert::setNextAnswer(int button) {
    hostAlertHooks().answers.append(button);
}

void HostAlert::setInspector(std::function<void(QMessageBox&)> inspector) {
    hostAlertHooks().inspector = std::move(inspector);
}

const QList<HostAlert::Record>& HostAlert::history() {
    return hostAlertHooks().history;
}

void HostAlert::clearHistory() {
    hostAlertHooks() = HostAlertHooks{};
}
