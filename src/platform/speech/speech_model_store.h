#pragma once

#include "platform/speech/speech_export.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QNetworkReply;

/// The file a model variant must be: its name, byte count and SHA-256 (hex).
struct SpeechModelFile {
    QString fileName;
    qint64 size = 0;
    QByteArray sha256;
};

/// Where the speech models live on disk: one folder per variant under
/// <Documents>/quillox-speech/models/<repository>, and the download of the dictation's variant into it.
class QUILLOX_SPEECH_EXPORT SpeechModelStore {
public:
    static constexpr char kVariant[] = "openai_whisper-base";
    static constexpr char kRepository[] = "whisper.cpp/ggml";

    /// ggml-base.bin of the pinned model tree.
    static SpeechModelFile baseModelFile();
    static QUrl defaultDownloadUrl();
    /// The configured "speech_model_url" (AppConfig: QUILLOX_SPEECH_MODEL_URL, else config.json), else
    /// the default address.
    static QUrl configuredDownloadUrl();
    /// The user's Documents folder, or the home folder when the desktop names none.
    static QString defaultDocumentsFolder();

    SpeechModelStore(QString documentsFolder, QUrl downloadUrl, SpeechModelFile expected = baseModelFile());

    /// <documents>/quillox-speech/models/<repository>.
    QString repositoryFolder() const;
    QString variantFolder(const QString& variant) const;
    /// The variant folders that hold a model file, by name.
    QStringList localModels() const;
    /// True when the dictation's variant is on disk.
    bool hasModel() const;
    /// How long the download may make no progress before it is given up; a minute unless set.
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }
    /// Once per `window` of the transfer, the download is given up when the rate over that window
    /// leaves more than `longestRemaining` to go; every 30 s and an hour unless set.
    void setRateCheck(std::chrono::milliseconds window, std::chrono::milliseconds longestRemaining) {
        m_rateWindow = window;
        m_longestRemaining = longestRemaining;
    }
    /// Downloads the dictation's variant unless it is there, into a ".part" file that is checked
    /// against the expected size and SHA-256 and then renamed; returns the variant's folder. Fails with
    /// SpeechModelDownloadError saying why, leaving no file behind. One download at a time, across
    /// processes.
    QCoro::Task<QString> download();
    /// Gives up the running download, which then fails with Kind::cancelled; nothing when none runs.
    void cancel();
    /// Hears the bytes a download has received so far and the model's size: 0 as the request goes out,
    /// then as they come.
    void setProgressHandler(std::function<void(qint64 received, qint64 total)> handler) {
        m_progress = std::move(handler);
    }

private:
    QString modelPath() const;

    QString m_documentsFolder;
    QUrl m_downloadUrl;
    SpeechModelFile m_expected;
    std::chrono::milliseconds m_stallTimeout{60'000};
    std::chrono::milliseconds m_rateWindow{30'000};
    std::chrono::milliseconds m_longestRemaining{std::chrono::hours(1)};
    std::function<void(qint64, qint64)> m_progress;
    QPointer<QNetworkReply> m_running;
    bool m_cancelled = false;
};
