/*
 * Writes the whole page state as one line of text for logs. Lists are first reduced to strings,
 * then each field becomes a name and value pair, and the pairs are joined in a fixed order. A
 * field added to the struct must also be added here by hand, whereas the defaulted comparison
 * picks it up by itself.
 */
#include "features/discovery/logic/audio_transcription_state.h"

#include <QStringList>

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An absent value prints as null, while an empty string prints as nothing, so the two can be told
// apart.
QString optional(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

}  // namespace

QString AudioTranscriptionState::toString() const {
    // Records are listed by id only, which keeps their transcripts out of this part of the line.
    QStringList history;
    for (const TranscriptionModel& record : transcriptionHistory) {
        history.append(record.id);
    }
    QStringList chunks;
    for (const TranscriptionChunk& chunk : transcriptionChunks) {
        chunks.append(chunk.toString());
    }
    // A list, not a map, keeps the fields in this order. The duration is printed in microseconds,
    // so 1.5 seconds reads "1500000us". The :: before toString is needed because the member
    // function of that name would otherwise hide the free one.
    const QList<std::pair<const char*, QString>> fields{
        {"isRecording", flag(isRecording)},
        {"isTranscribing", flag(isTranscribing)},
        {"isLoading", flag(isLoading)},
        {"recordingDuration", QStringLiteral("%1us").arg(recordingDuration.count())},
        {"transcriptionResult", optional(transcriptionResult)},
        {"transcriptionHistory", u'[' + history.join(QStringLiteral(", ")) + u']'},
        {"error", optional(error)},
        {"currentAudioPath", optional(currentAudioPath)},
        {"permissionStatus", permissionStatus ? ::toString(*permissionStatus) : QStringLiteral("null")},
        {"retryCount", QString::number(retryCount)},
        {"realtimeTranscriptionText", realtimeTranscriptionText},
        {"isRealtimeTranscribing", flag(isRealtimeTranscribing)},
        {"transcriptionChunks", u'[' + chunks.join(QStringLiteral(", ")) + u']'},
        {"currentConfidence", QString::number(currentConfidence)},
        {"hasRealtimeError", flag(hasRealtimeError)},
        {"realtimeError", optional(realtimeError)},
        {"retranscriptionId", optional(retranscriptionId)},
        {"willFallbackToPostRecording", flag(willFallbackToPostRecording)},
        {"isUsingFallbackTranscription", flag(isUsingFallbackTranscription)},
        {"selectedLanguageCode", selectedLanguageCode},
    };
    QStringList parts;
    for (const auto& [name, value] : fields) {
        parts.append(QString::fromLatin1(name) + QStringLiteral(": ") + value);
    }
    return QStringLiteral("AudioTranscriptionState(") + parts.join(QStringLiteral(", ")) + u')';
}
