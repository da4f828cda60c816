#pragma once

#include "platform/speech/speech_engine.h"
#include "platform/speech/speech_export.h"

#include <QString>

/// A failed download of the speech model: what went wrong in words a user reads, and the details
/// for the log in what().
class QUILLOX_SPEECH_EXPORT SpeechModelDownloadError : public SpeechEngineError {
public:
    enum class Kind {
        httpStatus,
        noAnswer,
        unreachable,
        brokenOff,
        tooSlow,
        cancelled,
        webPage,
        incomplete,
        tooLarge,
        checksum,
        notSaved
    };

    /// `detail` is for the log only; `httpStatus` is read for Kind::httpStatus.
    SpeechModelDownloadError(Kind kind, const QString& detail, int httpStatus = 0);

    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_httpStatus; }
    /// What went wrong, as one short clause: "the server answered 404", "no answer from the server".
    QString reason() const;

private:
    Kind m_kind;
    int m_httpStatus;
};
