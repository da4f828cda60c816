/*
 * Turns a failure text into the title, steps, retry action and button flags of a recovery dialog.
 * The text is lower-cased once and searched for fixed words, branch by branch, and the first hit
 * returns, so the order of the branches is part of the result.
 */
#include "features/discovery/page/recovery_dialog_choice.h"

RecoveryDialogChoice RecoveryDialogChoice::forError(const QString& error) {
    // The words below are in lower case and contains() minds the case, so "Storage full" matches
    // only after this step.
    const QString text = error.toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };
    if (has("permission")) {
        return {QStringLiteral("Permission Required"),
                {QStringLiteral("Grant microphone permission when prompted"),
                 QStringLiteral("If no prompt appears, check app settings"),
                 QStringLiteral("Ensure microphone is enabled for this app")},
                TryAgain::startRecording,
                true,
                false};
    }
    if (has("storage")) {
        return {QStringLiteral("Storage Issue"),
                {QStringLiteral("Delete old recordings to free space"),
                 QStringLiteral("Use automatic cleanup feature"),
                 QStringLiteral("Check available storage on your device")},
                TryAgain::startRecording,
                false,
                true};
    }
    // "Microphone permission denied" has already returned at the permission branch; a text with
    // "microphone" gets here only without "permission" and "storage".
    if (has("hardware") || has("microphone")) {
        return {QStringLiteral("Hardware Issue"),
                {QStringLiteral("Check if another app is using the microphone"),
                 QStringLiteral("Close other apps that might be using audio"),
                 QStringLiteral("Restart the app if the problem persists")},
                TryAgain::startRecording,
                false,
                false};
    }
    if (has("network") || has("connection")) {
        return {QStringLiteral("Connection Issue"),
                {QStringLiteral("Check your internet connection"),
                 QStringLiteral("Try again when connection is stable"),
                 QStringLiteral("Ensure you have sufficient bandwidth")},
                TryAgain::retryTranscription,
                false,
                false};
    }
    // "Connection timeout" is taken by the branch above, so this one needs a timeout that names
    // neither network nor connection.
    if (has("timeout")) {
        return {QStringLiteral("Timeout Error"),
                {QStringLiteral("Try recording a shorter audio clip"),
                 QStringLiteral("Check your internet connection"),
                 QStringLiteral("Try again when connection is more stable")},
                TryAgain::retryTranscription,
                false,
                false};
    }
    // An empty text ends here too, as it contains none of the words.
    return {QStringLiteral("Error"), {}, TryAgain::startRecording, false, false};
}
