/*
 * Joins segment texts into one string, skipping blank ones: " Hello", " " and " world" give "Hello
 * world".
 */
#include "platform/speech/transcription_segment.h"

#include <QStringList>

QString joinedText(const std::vector<TranscriptionSegment>& segments) {
    QStringList texts;
    for (const TranscriptionSegment& segment : segments) {
        if (const QString text = segment.text.trimmed(); !text.isEmpty()) {
            texts.append(text);
        }
    }
    return texts.join(u' ');
}
