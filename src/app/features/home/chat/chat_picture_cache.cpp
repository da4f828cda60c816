/*
 * Decodes Base64 picture addresses and keeps the results in one cache shared by the whole process.
 * Both decode calls store their result under the caller's key before returning it, and neither
 * looks in the cache first; that is what find() is for. For a large address just the decoding runs
 * on a worker, and the insertion follows the co_await.
 */
#include "features/home/chat/chat_picture_cache.h"

#include <QCache>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr qsizetype kPictureCacheBytes = 96 * 1024 * 1024;

QCache<QString, ChatPictureData>& pictureCache() {
    static QCache<QString, ChatPictureData> cache(kPictureCacheBytes);
    return cache;
}

ChatPictureData decodePictureBytes(const QString& url) {
    ChatPictureData picture;
    picture.bytes = ChatPictureCache::generatedImageBytes(url);
    picture.image = QImage::fromData(picture.bytes);
    return picture;
}

}  // namespace

QByteArray ChatPictureCache::generatedImageBytes(const QString& url) {
    // Without a comma lastIndexOf() gives -1, so mid(0) keeps the whole text.
    const QString encoded = url.startsWith(u"data:") ? url.mid(url.lastIndexOf(u',') + 1) : url;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::Base64Encoding);
    return decoded ? *decoded : QByteArray();
}

std::optional<ChatPictureData> ChatPictureCache::find(const QString& key) {
    if (const ChatPictureData* known = pictureCache().object(key)) {
        // Returns a copy because the cache owns the object and may delete it on a later insert.
        return *known;
    }
    return std::nullopt;
}

void ChatPictureCache::insert(const QString& key, const ChatPictureData& picture) {
    // The cost is in bytes, matching the cache's limit, and counts both the encoded data and the
    // pixels. The cache takes ownership, and deletes an entry at once if it costs more than the
    // whole limit.
    const qsizetype cost = picture.bytes.size() + picture.image.sizeInBytes();
    pictureCache().insert(key, new ChatPictureData(picture), qMax<qsizetype>(cost, 1));
}

// The parameters are taken by value so that the coroutine holds its own copies while it is
// suspended.
QCoro::Task<ChatPictureData> ChatPictureCache::decodeGenerated(QString key, QString url) {
    if (url.size() <= kLargeAddress) {
        co_return decodeGeneratedNow(key, url);
    }
    const ChatPictureData picture = co_await QtConcurrent::run(decodePictureBytes, url);
    insert(key, picture);
    co_return picture;
}

ChatPictureData ChatPictureCache::decodeGeneratedNow(const QString& key, const QString& url) {
    ChatPictureData picture = decodePictureBytes(url);
    insert(key, picture);
    return picture;
}
