/*
 * Asks the user for paths through Qt's file dialogs, as coroutines that finish when the dialog
 * closes. Both entry points first record the request, then take a queued answer if there is one,
 * and only otherwise build and open a dialog and await chosenPaths. The queue and the record are
 * process-wide statics without a lock, so all calls belong on the GUI thread. An answer has to be
 * queued before the call it is meant for.
 */
#include "core/services/file_picker.h"

#include "core/helpers/close_awaiter.h"

#include <QApplication>
#include <QFileDialog>

#include <optional>
#include <stdexcept>

namespace {

// A queued answer: the paths, or the failure the dialog raises instead.
struct QueuedPickerAnswer {
    QStringList paths;
    // When set, the answer throws and `paths` is not looked at.
    std::optional<QString> failure;
};

QList<QueuedPickerAnswer>& queuedPickerAnswers() {
    static QList<QueuedPickerAnswer> answers;
    return answers;
}

// The queue must not be empty. The answer leaves it before the throw, so a queued failure strikes
// one request only.
QStringList takeQueuedPaths() {
    const QueuedPickerAnswer answer = queuedPickerAnswers().takeFirst();
    if (answer.failure) {
        throw std::runtime_error(answer.failure->toStdString());
    }
    return answer.paths;
}

QList<FilePicker::Request>& pickerRequests() {
    static QList<FilePicker::Request> list;
    return list;
}

using FileDialogClosed = CloseAwaiter<QStringList, QFileDialog>;

// Resumes with the chosen paths when the dialog is accepted, with none when it is cancelled or destroyed
// first (its window closed).
FileDialogClosed chosenPaths(QFileDialog* dialog) {
    return FileDialogClosed(dialog, [](QFileDialog* shown, FileDialogClosed::Deliver deliver) {
        // The dialog is also the connection's context, so the handler goes away with it. The
        // selection is read inside the signal, while the dialog still exists.
        QObject::connect(shown, &QFileDialog::finished, shown, [shown, deliver](int result) {
            deliver(result == QDialog::Accepted ? shown->selectedFiles() : QStringList());
        });
    });
}

QString imageNameFilter() {
    QStringList patterns;
    for (const char* extension : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic", "heif"}) {
        const QString lower = QString::fromLatin1(extension);
        // Lists both cases for platforms whose name filters are case-sensitive: "*.png *.PNG *.jpg
        // *.JPG" and so on.
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

}  // namespace

QCoro::Task<QStringList> FilePicker::pick(Kind kind, bool allowMultiple) {
    // Recorded before the queue is consulted, so a request that fails or is cancelled appears in
    // the history too.
    pickerRequests().append(Request{kind, allowMultiple});
    if (!queuedPickerAnswers().isEmpty()) {
        co_return takeQueuedPaths();
    }
    // No parent is set when no window of the app is active. The dialog deletes itself on close, so
    // nothing here frees it.
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setWindowTitle(kind == Kind::images ? QStringLiteral("Select Images")
                                                : QStringLiteral("Select Files"));
    if (kind == Kind::images) {
        dialog->setNameFilter(imageNameFilter());
    }
    // Returns at once, unlike exec(); the choice arrives later through the event loop.
    dialog->open();
    FileDialogClosed closed = chosenPaths(dialog);
    // The dialog may be gone after this line; only the paths are used from here on.
    const QStringList paths = co_await closed;
    co_return paths;
}

// The reference parameters are read before the first suspension only, so a caller's temporaries
// need not outlive it.
QCoro::Task<QString> FilePicker::saveFile(const QString& title, Kind kind, const QString& suggestedName) {
    pickerRequests().append(Request{kind, false, title, suggestedName});
    if (!queuedPickerAnswers().isEmpty()) {
        const QStringList answer = takeQueuedPaths();
        // An empty queued list stands for a cancelled dialog, and paths after the first are
        // dropped.
        co_return answer.isEmpty() ? QString() : answer.first();
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("fileSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, which pick's modes refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(title);
    if (kind == Kind::images) {
        dialog->setNameFilter(imageNameFilter());
    }
    dialog->selectFile(suggestedName);
    dialog->open();
    FileDialogClosed closed = chosenPaths(dialog);
    const QStringList paths = co_await closed;
    co_return paths.isEmpty() ? QString() : paths.first();
}

void FilePicker::setNextPaths(const QStringList& paths) {
    queuedPickerAnswers().append({paths, std::nullopt});
}

void FilePicker::setNextFailure(const QString& text) {
    queuedPickerAnswers().append({{}, text});
}

const QList<FilePicker::Request>& FilePicker::history() {
    return pickerRequests();
}

// Drops unused answers as well, which would otherwise answer the next test's dialogs.
void FilePicker::clearHistory() {
    queuedPickerAnswers().clear();
    pickerRequests().clear();
}
