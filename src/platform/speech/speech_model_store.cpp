#include "platform/speech/speech_model_store.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/speech/speech_engine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <memory>

namespace {

constexpr char kModelsFolder[] = "quillox-speech/models";
constexpr auto kLockPoll = std::chrono::milliseconds(200);
constexpr int kTransferTimeoutMs = 60'000;

[[noreturn]] void fail(const QString& why) {
    throw SpeechEngineError(why.toStdString());
}

}  // namespace

SpeechModelFile SpeechModelStore::baseModelFile() {
    return {QStringLiteral("ggml-base.bin"), 147'951'465,
            QByteArrayLiteral("60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe")};
}

QUrl SpeechModelStore::defaultDownloadUrl() {
    return QUrl(
        QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/"
                       "5359861c739e955e79d9a303bcbc70fb988958b1/ggml-base.bin"));
}

QUrl SpeechModelStore::configuredDownloadUrl() {
    const QString configured = AppConfig::load().value(ConfigKeys::kSpeechModelUrl);
    return configured.isEmpty() ? defaultDownloadUrl() : QUrl(configured);
}

QString SpeechModelStore::defaultDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

SpeechModelStore::SpeechModelStore(QString documentsFolder, QUrl downloadUrl, SpeechModelFile expected)
    : m_documentsFolder(std::move(documentsFolder)),
      m_downloadUrl(std::move(downloadUrl)),
      m_expected(std::move(expected)) {}

QString SpeechModelStore::repositoryFolder() const {
    return m_documentsFolder + u'/' + QLatin1String(kModelsFolder) + u'/' + QLatin1String(kRepository);
}

QString SpeechModelStore::variantFolder(const QString& variant) const {
    return repositoryFolder() + u'/' + variant;
}

QString SpeechModelStore::modelPath() const {
    return variantFolder(QLatin1String(kVariant)) + u'/' + m_expected.fileName;
}

QStringList SpeechModelStore::localModels() const {
    QStringList models;
    const QDir repository(repositoryFolder());
    for (const QString& entry : repository.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!QDir(repository.filePath(entry)).entryList({QStringLiteral("*.bin")}, QDir::Files).isEmpty()) {
            models.append(entry);
        }
    }
    return models;
}

bool SpeechModelStore::hasModel() const {
    return QFileInfo(modelPath()).isFile();
}

QCoro::Task<QString> SpeechModelStore::download() const {
    const QString folder = variantFolder(QLatin1String(kVariant));
    if (!QDir().mkpath(repositoryFolder())) {
        fail(QStringLiteral("cannot create ") + repositoryFolder());
    }
    QLockFile lock(folder + QLatin1String(".lock"));
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError) {
            fail(QStringLiteral("cannot lock ") + lock.fileName());
        }
        co_await QCoro::sleepFor(kLockPoll);
    }
    // Whoever held the lock may have fetched it meanwhile.
    if (hasModel()) {
        co_return folder;
    }

    const QString partPath = folder + QLatin1String(".part");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("cannot write %1: %2").arg(partPath, part.errorString()));
    }
    QNetworkAccessManager network;
    QNetworkRequest request(m_downloadUrl);
    request.setTransferTimeout(kTransferTimeoutMs);
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool written = true;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        const QByteArray chunk = reply->readAll();
        hash.addData(chunk);
        received += chunk.size();
        written = written && part.write(chunk) == chunk.size();
        if (received > m_expected.size) {
            reply->abort();
        }
    });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    const QByteArray rest = reply->readAll();
    hash.addData(rest);
    received += rest.size();
    written = written && part.write(rest) == rest.size() && part.flush();
    part.close();

    const auto discard = [&part](const QString& why) {
        part.remove();
        fail(why);
    };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && received <= m_expected.size) {
        discard(QStringLiteral("the download failed (HTTP %1): %2").arg(status).arg(reply->errorString()));
    }
    if (!written) {
        discard(QStringLiteral("cannot write %1: %2").arg(partPath, part.errorString()));
    }
    if (received != m_expected.size) {
        discard(QStringLiteral("the download has %1 bytes, not %2").arg(received).arg(m_expected.size));
    }
    if (hash.result().toHex() != m_expected.sha256) {
        discard(QStringLiteral("the download does not match its SHA-256"));
    }
    if (!QDir().mkpath(folder) || !part.rename(modelPath())) {
        discard(QStringLiteral("cannot move the download to ") + modelPath());
    }
    co_return folder;
}
