/*
 * Turns a Question into an alert with two actions and reduces the answer to a bool. The factory
 * methods supply the wording and the button style; ask builds the dialog, shows it through Dialogs
 * and waits. The actions are told apart by their id strings.
 */
#include "features/discovery/widgets/transcription_confirm_dialog.h"

#include "shared/services/dialogs.h"
#include "shared/services/overlay_host.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "start/theme/zuno_context_extension.h"

// The question is taken by value, so the coroutine keeps its own copy even when the caller passes
// a factory's temporary.
QCoro::Task<bool> TranscriptionConfirmDialog::ask(QWidget* context, Question question) {
    ZunoAlertDialog::Options options;
    options.objectName = question.objectName;
    options.title = question.title;
    options.actions.append(ZunoAlertDialog::Action(QStringLiteral("cancel"), question.cancelLabel));
    std::optional<QColor> confirmColor;
    // The error colour comes from the theme of `context`, so without one the confirm button keeps
    // its default colour.
    if (question.destructive && context != nullptr) {
        confirmColor = ZunoContextExtension::colorScheme(context).error;
    }
    options.actions.append(
        ZunoAlertDialog::Action(QString::fromLatin1(kConfirm), question.confirmLabel, confirmColor));
    auto* dialog = new ZunoAlertDialog(options, overlayHost(context));
    dialog->addText(question.content);
    const QString answer = co_await Dialogs::show(context, dialog);
    // Any answer other than the confirm id, an empty one included, counts as no.
    co_return answer == QLatin1String(kConfirm);
}

TranscriptionConfirmDialog::Question TranscriptionConfirmDialog::deleteTranscription() {
    return {
        QStringLiteral("deleteTranscriptionDialog"), QStringLiteral("Delete Transcription"),
        QStringLiteral("Are you sure you want to delete this transcription? This action cannot be undone."),
        QStringLiteral("Delete"), true};
}

TranscriptionConfirmDialog::Question TranscriptionConfirmDialog::clearHistory() {
    return {QStringLiteral("clearHistoryDialog"), QStringLiteral("Clear All History"),
            QStringLiteral(
                "Are you sure you want to delete all transcription history? This action cannot be undone."),
            QStringLiteral("Clear All"), true};
}

TranscriptionConfirmDialog::Question TranscriptionConfirmDialog::cleanupStorage() {
    // `false` leaves the confirm button in its default colour; the omitted last field gives the
    // label "Cancel".
    return {
        QStringLiteral("cleanupStorageDialog"), QStringLiteral("Cleanup Storage"),
        QStringLiteral("This will delete old audio files and transcriptions to free up space. This action "
                       "cannot be undone."),
        QStringLiteral("Cleanup"), false};
}

TranscriptionConfirmDialog::Question TranscriptionConfirmDialog::cancelRecording() {
    // The no button has its own label, since a plain "Cancel" beside "Cancel Recording" would be
    // ambiguous. True from ask therefore means that the recording is to be given up.
    return {QStringLiteral("cancelRecordingDialog"),
            QStringLiteral("Cancel Recording?"),
            QStringLiteral(
                "Are you sure you want to cancel the current recording? This action cannot be undone."),
            QStringLiteral("Cancel Recording"),
            true,
            QStringLiteral("Continue Recording")};
}
