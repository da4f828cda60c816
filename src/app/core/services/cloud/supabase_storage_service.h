#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

class BackendClient;
class Clock;
class PerformanceMonitoringService;

/// Puts files into the private `chat-attachments` bucket, removes them and gives the addresses their
/// owner reads them under; profile photos go to the public `public-pictures` bucket instead. Each
/// upload and delete is tried up to three times, waiting 2 s and then 4 s on the clock between attempts;
/// every upload is reported to the performance monitor. Failures are thrown as AttachmentException.
/// Holds no state of its own; UI thread only.
class SupabaseStorageService {
public:
    static constexpr char kBucket[] = "chat-attachments";
    /// Where the pictures other users see are kept, readable by anyone.
    static constexpr char kPublicBucket[] = "public-pictures";
    static constexpr int kMaxAttempts = 3;
    /// The wait after failed attempt n is n times this.
    static constexpr std::chrono::milliseconds kRetryStep{2000};
    static constexpr qint64 kMaxFileSizeBytes = 52'428'800;

    /// Without `client` every operation uses SupabaseService::client() at the moment it runs.
    explicit SupabaseStorageService(BackendClient* client = nullptr);
    SupabaseStorageService(BackendClient* client, Clock& clock, PerformanceMonitoringService& monitor);

    /// Stores `bytes` at "<userId>/attachments/<epoch ms>_<sanitized name>" and returns that path (not a
    /// URL). Throws invalidMetadata or fileTooLarge for bad input, before anything is sent, and
    /// networkError when every attempt failed.
    QCoro::Task<QString> uploadFile(QByteArray bytes, QString fileName, QString mimeType, QString userId);
    /// Stores the JPEG `bytes` at "<userId>/profile_photos/profile_photo_<epoch ms>.jpg" in the public
    /// bucket and returns its public URL. Throws like uploadFile.
    QCoro::Task<QString> uploadProfilePhoto(QByteArray bytes, QString userId);
    /// The address of `path` in the bucket that its owner reads it under with their session (never a
    /// public one: the bucket serves none); invalidMetadata for an empty path.
    QString getObjectUrl(const QString& path);
    /// Removes `path` from the bucket; invalidMetadata for an empty path, networkError when every
    /// attempt failed.
    QCoro::Task<> deleteFile(QString path);

    /// `fileName` fit for an object path: each of < > : " / \ | ? * ( ) becomes "_", every run of white
    /// space one "_", the whole name lower case, and spelt in the storage's safe characters
    /// (storageSafeName).
    static QString sanitizeFileName(const QString& fileName);

private:
    BackendClient& backend() const;
    QString generateFilePath(const QString& userId, const QString& fileName) const;
    QCoro::Task<> uploadWithRetry(QString bucket, QString path, QByteArray bytes, QString mimeType);
    QCoro::Task<> deleteWithRetry(QString path);

    BackendClient* m_client = nullptr;
    Clock& m_clock;
    PerformanceMonitoringService& m_monitor;
};
