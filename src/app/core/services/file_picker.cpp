#include "core/services/file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace {

QList<QStringList>& queuedPickerAnswers() {
    static QList<QStringList> answers;
    return answers;
}

QList<FilePicker::Request>& pickerRequests() {
    static QList<FilePicker::Request> list;
    return list;
}

// Resumes the waiting coroutine once: when the dialog finishes, or when it is destroyed first (its
// window closed), which counts as cancelled.
class FileDialogClosed {
public:
    explicit FileDialogClosed(QFileDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return m_dialog == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = m_state;
        QPointer<QFileDialog> dialog = m_dialog;
        QObject::connect(m_dialog, &QFileDialog::finished, m_dialog, [state, waiting, dialog](int result) {
            if (!state->resumed) {
                state->resumed = true;
                if (result == QDialog::Accepted && dialog) {
                    state->paths = dialog->selectedFiles();
                }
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
    QStringList await_resume() const { return m_state->paths; }

private:
    struct State {
        bool resumed = false;
        QStringList paths;
    };
    QPointer<QFileDialog> m_dialog;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

QString imageNameFilter() {
    QStringList patterns;
    for (const char* extension : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic", "heif"}) {
        const QString lower = QString::fromLatin1(extension);
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

}  // namespace

QCoro::Task<QStringList> FilePicker::pick(Kind kind, bool allowMultiple) {
    pickerRequests().append(Request{kind, allowMultiple});
    if (!queuedPickerAnswers().isEmpty()) {
        co_return queuedPickerAnswers().takeFirst();
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setWindowTitle(kind == Kind::images ? QStringLiteral("Select Images")
                                                : QStringLiteral("Select Files"));
    if (kind == Kind::images) {
        dialog->setNameFilter(imageNameFilter());
    }
    dialog->open();
    const QStringList paths = co_await FileDialogClosed(dialog);
    co_return paths;
}

QCoro::Task<QString> FilePicker::saveFile(const QString& title, Kind kind, const QString& suggestedName) {
    pickerRequests().append(Request{kind, false, title, suggestedName});
    if (!queuedPickerAnswers().isEmpty()) {
        const QStringList answer = queuedPickerAnswers().takeFirst();
        co_return answer.isEmpty() ? QString() : answer.first();
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("fileSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(title);
    if (kind == Kind::images) {
        dialog->setNameFilter(imageNameFilter());
    }
    dialog->selectFile(suggestedName);
    dialog->open();
    const QStringList paths = co_await FileDialogClosed(dialog);
    co_return paths.isEmpty() ? QString() : paths.first();
}

void FilePicker::setNextPaths(const QStringList& paths) {
    queuedPickerAnswers().append(paths);
}

const QList<FilePicker::Request>& FilePicker::history() {
    return pickerRequests();
}

void FilePicker::clearHistory() {
    queuedPickerAnswers().clear();
    pickerRequests().clear();
}
