#pragma once

#include <QString>
#include <QStringList>

/// Which recovery dialog a failure text of the transcription page opens, by the
/// first of its words (in lower case) that the table knows: permission,
/// storage, hardware or microphone, network or connection, timeout; anything
/// else opens "Error" without steps.
struct RecoveryDialogChoice {
    enum class TryAgain { startRecording, retryTranscription };

    QString title;
    QStringList steps;
    TryAgain tryAgain = TryAgain::startRecording;
    bool settingsButton = false;
    bool cleanupButton = false;

    bool operator==(const RecoveryDialogChoice&) const = default;

    static RecoveryDialogChoice forError(const QString& error);
};
