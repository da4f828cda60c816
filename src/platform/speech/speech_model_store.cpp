/*
 * Finds the speech model on disk and downloads it when it is missing. download() takes a lock
 * file, streams the reply into a ".part" file while hashing it, and moves that file to modelPath()
 * only once its size and SHA-256 match. Waiting is done with co_await, so the event loop keeps
 * running and cancel() can be called meanwhile; it leaves a flag that download() reads after each
 * wait. Failures are thrown as SpeechModelDownloadError, and from the transfer on they remove the
 * partial file first.
 */
#include "platform/speech/speech_model_store.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/speech/speech_model_download_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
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
}  // namespace

// Size and hash describe one exact file, the one defaultDownloadUrl() points to by its revision;
// change them together.
SpeechModelFile SpeechModelStore::baseModelFile() {
    return {QStringLiteral("ggml-base.bin"), 147'951'465,
            QByteArrayLiteral("60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe")};
}

QUrl SpeechModelStore::defaultDownloadUrl() {
    return QUrl(
        QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/"
                       "5359861c739e955e79d9a303bcbc70fb988958b1/ggml-base.bin"));
}

// Replaces the address only. The file served there must still match the size and hash given to the
// constructor.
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

// Lists, by name, each variant folder holding at least one .bin file, whatever that file is
// called; hasModel() instead looks for the one expected file.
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

// Checks presence, not content. That suffices for files placed by download(), which verifies them
// before the move.
bool SpeechModelStore::hasModel() const {
    return QFileInfo(modelPath()).isFile();
}

// Covers both waits of download(): the flag is seen after the next lock poll, and the abort ends a
// running transfer. The flag is set first so that the aborted reply is reported as cancelled.
void SpeechModelStore::cancel() {
    m_cancelled = true;
    if (m_running) {
        m_running->abort();
    }
}

QCoro::Task<QString> SpeechModelStore::download() {
    using Kind = SpeechModelDownloadError::Kind;
    m_cancelled = false;
    const QString cancelled = QStringLiteral("the user cancelled it");
    const QString folder = variantFolder(QLatin1String(kVariant));
    // The lock and part files lie in this folder, beside the variant's own, so it must exist
    // before the lock is tried.
    if (!QDir().mkpath(repositoryFolder())) {
        throw SpeechModelDownloadError(Kind::notSaved, QStringLiteral("cannot create ") + repositoryFolder());
    }
    QLockFile lock(folder + QLatin1String(".lock"));
    // Tries without blocking and sleeps in between, so the thread stays free while another holder
    // downloads. Errors other than a held lock would not pass with time and end the wait at once.
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError) {
            throw SpeechModelDownloadError(Kind::notSaved, QStringLiteral("cannot lock ") + lock.fileName());
        }
        co_await QCoro::sleepFor(kLockPoll);
        if (m_cancelled) {
            throw SpeechModelDownloadError(Kind::cancelled, cancelled);
        }
    }
    // Whoever held the lock may have fetched it meanwhile.
    if (hasModel()) {
        co_return folder;
    }

    const QString partPath = folder + QLatin1String(".part");
    QFile part(partPath);
    // Truncating drops what an interrupted run left behind; a download starts from the first byte
    // each time.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw SpeechModelDownloadError(
            Kind::notSaved, QStringLiteral("cannot write %1: %2").arg(partPath, part.errorString()));
    }
    // Declared before the reply, whose parent it is: the reply is then deleted first, and not a
    // second time by its parent.
    QNetworkAccessManager network;
    QNetworkRequest request(m_downloadUrl);
    // A transfer that makes no progress for this long is given up, as is one that never starts.
    request.setTransferTimeout(int(m_stallTimeout.count()));
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    m_running = reply.get();
    // Told before the first bytes too, so a transfer that has not begun can be shown and cancelled.
    if (m_progress) {
        m_progress(0, m_expected.size);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool written = true;
    bool tooLarge = false;
    bool tooSlow = false;
    QElapsedTimer window;
    window.start();
    qint64 receivedBeforeWindow = 0;
    qint64 remainingMs = 0;
    // Takes in what has arrived: hashes, counts and writes it, then stops the transfer if it is
    // too large or too slow. It runs on each readyRead and once more after the end.
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        hash.addData(chunk);
        received += chunk.size();
        // After one short write the && skips further writes; the transfer runs on, and the check
        // of `written` below reports the failure.
        written = written && part.write(chunk) == chunk.size();
        if (received > m_expected.size && !tooLarge) {
            // Set before the abort, which can finish the reply at once; the checks after the wait
            // need the cause.
            tooLarge = true;
            reply->abort();
        }
        if (m_progress && !chunk.isEmpty() && !tooLarge) {
            m_progress(received, m_expected.size);
        }
        // A trickle never trips the stall timeout: judge the rate once per window (the first one is
        // the connection's grace) by the time it leaves to go. A silent window is the stall timeout's.
        const qint64 windowMs = window.elapsed();
        const qint64 windowBytes = received - receivedBeforeWindow;
        // The test for windowBytes also guards the division below. Returning here leaves the
        // window open, so the next chunk is judged over the longer span.
        if (tooLarge || tooSlow || windowMs < m_rateWindow.count() || windowBytes <= 0) {
            return;
        }
        // With 120,000,000 bytes left and 2,000,000 received in a window of 10,000 ms, this gives
        // 600,000 ms, or ten minutes. Multiplying before dividing keeps the precision of the
        // integers.
        remainingMs = (m_expected.size - received) * windowMs / windowBytes;
        if (remainingMs > m_longestRemaining.count()) {
            tooSlow = true;
            reply->abort();
            return;
        }
        window.restart();
        receivedBeforeWindow = received;
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    // -1 sets no limit on the whole transfer; the stall timeout and the rate check bound it
    // instead.
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    // An aborted reply is closed: what it had was taken as it came.
    if (reply->isOpen()) {
        take();
    }
    // Buffered bytes may fail to reach the disk only now, so the flush counts as part of the
    // writing.
    written = written && part.flush();
    part.close();

    // Always throws, so the first check below that applies decides the kind. Cancelled, too large
    // and too slow must come before the switch: each aborts the reply, which would otherwise read
    // as no answer.
    const auto discard = [&part](Kind kind, const QString& detail, int status = 0) {
        part.remove();
        throw SpeechModelDownloadError(kind, detail, status);
    };
    // 0 when no HTTP answer came, which passes the status check and leaves the case to the switch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // User info and query are left out because this text ends up in the error's detail.
    const QString from = m_downloadUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (m_cancelled) {
        discard(Kind::cancelled, QStringLiteral("%1 after %2 bytes").arg(cancelled).arg(received));
    }
    // Tested before the reply's error, since Qt reports 4xx and 5xx answers as errors too and the
    // switch would lose the status.
    if (status >= 300) {
        discard(Kind::httpStatus, QStringLiteral("HTTP %1 from %2").arg(status).arg(from), status);
    }
    if (tooLarge) {
        discard(Kind::tooLarge, QStringLiteral("more than %1 bytes from %2").arg(m_expected.size).arg(from));
    }
    if (tooSlow) {
        discard(Kind::tooSlow, QStringLiteral("%1 of %2 bytes from %3, %4 s to go at the last rate")
                                   .arg(received)
                                   .arg(m_expected.size)
                                   .arg(from)
                                   .arg(remainingMs / 1000));
    }
    switch (reply->error()) {
        case QNetworkReply::NoError:
            break;
        // Own aborts are handled above, so what remains here is the transfer timeout, which Qt may
        // report as either error.
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            discard(Kind::noAnswer, QStringLiteral("nothing for %1 ms from %2 after %3 bytes")
                                        .arg(m_stallTimeout.count())
                                        .arg(from)
                                        .arg(received));
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            discard(Kind::unreachable, reply->errorString());
            break;
        default:
            discard(Kind::brokenOff,
                    QStringLiteral("%1 after %2 bytes").arg(reply->errorString()).arg(received));
    }
    if (!written) {
        discard(Kind::notSaved, QStringLiteral("cannot write %1: %2").arg(partPath, part.errorString()));
    }
    // Only a shorter file gets here, as a longer one was caught above. An HTML content type tells
    // a page sent with a success status from a truncated model.
    if (received != m_expected.size) {
        const bool page =
            reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(u"text/html");
        discard(page ? Kind::webPage : Kind::incomplete,
                QStringLiteral("%1 bytes, not %2, from %3").arg(received).arg(m_expected.size).arg(from));
    }
    // toHex() writes lower-case digits, so the expected hash must be lower case as well.
    if (hash.result().toHex() != m_expected.sha256) {
        discard(Kind::checksum,
                QStringLiteral("the SHA-256 differs from ") + QString::fromLatin1(m_expected.sha256));
    }
    // The variant folder is created only now, so a failed download leaves no empty one. rename()
    // does not replace an existing file; hasModel() found none under the lock, which is held until
    // the coroutine ends.
    if (!QDir().mkpath(folder) || !part.rename(modelPath())) {
        discard(Kind::notSaved, QStringLiteral("cannot move the download to ") + modelPath());
    }
    co_return folder;
}
