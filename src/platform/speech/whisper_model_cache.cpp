/*
 * Loads whisper models and shares them through weak pointers, so that weights live only as long as
 * someone holds them. Requests for a file that is still loading await the same future.
 */
#include "platform/speech/whisper_model_cache.h"

#include "platform/speech/speech_engine.h"
#include "platform/speech/whisper_model.h"

#include <QDebug>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <whisper.h>

namespace {

// whisper.cpp reports each load and pass at length; only its warnings and errors reach our log.
void forwardWhisperLog(ggml_log_level level, const char* text, void*) {
    if (level == GGML_LOG_LEVEL_ERROR || level == GGML_LOG_LEVEL_WARN) {
        qWarning().noquote() << "whisper:" << QString::fromUtf8(text).trimmed();
    }
}

std::shared_ptr<WhisperModel> loadModel(const QString& file) {
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context* context = whisper_init_from_file_with_params(file.toLocal8Bit().constData(), params);
    return context ? std::make_shared<WhisperModel>(context) : nullptr;
}

}  // namespace

WhisperModel::~WhisperModel() {
    whisper_free(context);
}

WhisperModelCache& WhisperModelCache::shared() {
    // Never deleted, so the pool and the maps stay usable during static destruction.
    static WhisperModelCache* cache = new WhisperModelCache();
    return *cache;
}

WhisperModelCache::WhisperModelCache() {
    whisper_log_set(forwardWhisperLog, nullptr);
    m_worker.setMaxThreadCount(1);
    // A negative expiry keeps the one thread alive while idle.
    m_worker.setExpiryTimeout(-1);
}

QCoro::Task<std::shared_ptr<WhisperModel>> WhisperModelCache::acquire(QString file) {
    // The lock yields null both for an unknown file and for a model already freed, and either is
    // loaded afresh.
    if (const std::shared_ptr<WhisperModel> loaded = m_loaded.value(file).lock()) {
        co_return loaded;
    }
    auto loading = m_loading.constFind(file);
    if (loading == m_loading.constEnd()) {
        loading = m_loading.insert(file, QtConcurrent::run(&m_worker, loadModel, file));
    }
    // Copied out because other calls may change the hash during the wait and invalidate the
    // iterator.
    const QFuture<std::shared_ptr<WhisperModel>> future = *loading;
    const std::shared_ptr<WhisperModel> model = co_await future;
    // The stored future owns the model and would keep it alive. Removing it before the null check
    // also lets a failed file be tried again.
    m_loading.remove(file);
    if (!model) {
        throw SpeechEngineError(("not a whisper model: " + file).toStdString());
    }
    m_loaded.insert(file, model);
    co_return model;
}
