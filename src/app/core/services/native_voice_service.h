#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BinaryMessenger;
class EventSubscription;
class MethodChannel;

namespace VoiceChannels {
constexpr char kMethods[] = "com.halvorix.voice/methods";
constexpr char kEvents[] = "com.halvorix.voice/events";
}  // namespace VoiceChannels

namespace VoiceStatus {
/// The load ended because the user cancelled the model's download: nothing to tell.
constexpr char16_t kDownloadCancelled[] = u"model_download_cancelled";
}  // namespace VoiceStatus

/// A speech-model load that failed, as the host reported it.
struct ModelLoadFailure {
    /// One short line for the user.
    QString message;
    /// True when a start still waited for the load, so the user is there to be shown the failure.
    bool awaited = true;

    bool operator==(const ModelLoadFailure&) const = default;
};

/// How far the host's download of the speech model has come.
struct ModelDownloadProgress {
    qint64 received = 0;
    qint64 total = 0;
};

/// The App's client of the host's dictation: start and stop requests, and the host's events as
/// separate streams of recognised text, statuses and screenshot paths, plus the model-loading flag.
/// The three streams deliver later from the event loop, in order; the flag notifies at once.
class NativeVoiceService : public QObject {
    Q_OBJECT

public:
    /// The process-wide client over the App's messenger, created on first use.
    static NativeVoiceService& instance();

    /// Subscribes to the host's events on `messenger` at once.
    explicit NativeVoiceService(BinaryMessenger& messenger, QObject* parent = nullptr);
    ~NativeVoiceService() override;

    /// True while the host loads its speech model.
    bool isLoading() const { return m_isLoading; }
    /// The status the host reported last; empty before any.
    const QString& lastStatus() const { return m_lastStatus; }
    /// True from the status "listening" until a status that ends the dictation.
    bool isListening() const { return m_isListening; }
    /// The failed load that came with the status published last; none once a load, a dictation or
    /// "model_loaded" followed.
    const std::optional<ModelLoadFailure>& loadFailure() const { return m_loadFailure; }
    /// The running download of the speech model, as last reported; none once it or the load ended.
    const std::optional<ModelDownloadProgress>& modelDownload() const { return m_modelDownload; }
    /// True when the host was still loading its speech model as the status published last arrived: a load
    /// that ended right after it has already cleared isLoading() by the time the status is published.
    bool lastStatusCameWhileLoading() const { return m_lastStatusCameWhileLoading; }
    /// True when the last "stopped" ended a whisperFlow dictation, whose text the host pasted into the
    /// application in front.
    bool lastStopWasWhisperFlow() const { return m_lastStopWasWhisperFlow; }

    /// Asks the host to start dictation with `args` (nothing, or {mode: "whisperFlow"}); never fails.
    QCoro::Task<> startListening(QVariantMap args = {});
    /// Asks the host to stop dictation; never fails.
    QCoro::Task<> stopListening();
    /// Asks the host to give up its download of the speech model; the load then ends with the status
    /// VoiceStatus::kDownloadCancelled. Never fails.
    QCoro::Task<> cancelModelDownload();
    /// Ends the subscription; the streams publish nothing more.
    void dispose();

Q_SIGNALS:
    void textReceived(const QString& text);
    void statusReceived(const QString& status);
    void screenshotReceived(const QString& path);
    void isLoadingChanged(bool loading);
    void loadFailureChanged();
    void modelDownloadChanged();

private:
    void initialize();
    void handleEvent(const QVariant& event);
    void handleError(const QString& error);
    void publishLater(void (NativeVoiceService::*signal)(const QString&), const QString& value);
    void publishStatusLater(const QString& status, const QVariantMap& event);
    void setLoading(bool loading);
    void setModelDownload(std::optional<ModelDownloadProgress> download);

    BinaryMessenger* m_messenger;
    std::unique_ptr<MethodChannel> m_methods;
    std::unique_ptr<EventSubscription> m_subscription;
    bool m_isLoading = false;
    bool m_isListening = false;
    bool m_lastStopWasWhisperFlow = false;
    bool m_lastStatusCameWhileLoading = false;
    bool m_disposed = false;
    QString m_lastStatus;
    std::optional<ModelLoadFailure> m_loadFailure;
    std::optional<ModelDownloadProgress> m_modelDownload;
};
