#pragma once

#include "platform/speech/speech_export.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

struct WhisperModel;

/// The process's loaded whisper models: every engine that loads the same file gets the same weights,
/// loaded once. All model work runs in turn on one worker thread. Use it from the main thread.
class QUILLOX_SPEECH_EXPORT WhisperModelCache {
public:
    static WhisperModelCache& shared();

    /// The model in `file`, loaded on the worker unless it is loaded or loading already; fails with
    /// SpeechEngineError when the file cannot be read as a whisper model.
    QCoro::Task<std::shared_ptr<WhisperModel>> acquire(QString file);
    /// The one thread that runs model work.
    QThreadPool& worker() { return m_worker; }

private:
    WhisperModelCache();

    QThreadPool m_worker;
    QHash<QString, std::weak_ptr<WhisperModel>> m_loaded;
    QHash<QString, QFuture<std::shared_ptr<WhisperModel>>> m_loading;
};
