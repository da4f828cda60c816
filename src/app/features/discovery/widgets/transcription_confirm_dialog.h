#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

/// The transcription page's yes-or-no question: an alert with a title, a text, a cancel and a confirm
/// button, through Dialogs. A tap outside counts as no.
class TranscriptionConfirmDialog {
public:
    static constexpr char kConfirm[] = "confirm";

    struct Question {
        QString objectName;
        QString title;
        QString content;
        QString confirmLabel;
        /// The confirm button in the theme's error colour.
        bool destructive = true;
        QString cancelLabel = QStringLiteral("Cancel");
    };

    /// True when the user confirmed.
    static QCoro::Task<bool> ask(QWidget* context, Question question);

    static Question deleteTranscription();
    static Question clearHistory();
    static Question cleanupStorage();
    /// Asked when the user leaves the page while recording.
    static Question cancelRecording();
};
