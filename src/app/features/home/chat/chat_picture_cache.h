#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

/// A picture of a message: the encoded bytes as they came and the picture made from them (null when the
/// bytes form no picture).
struct ChatPictureData {
    QByteArray bytes;
    QImage image;
};

/// The pictures of chat messages, decoded once and kept by key (message id and position), so a bubble
/// that is re-bound to a message shows them at once.
class ChatPictureCache {
public:
    /// Addresses longer than this are decoded on a worker thread.
    static constexpr qsizetype kLargeAddress = 256 * 1024;

    /// The bytes of a generated picture's address: the part after the last comma of a "data:" address,
    /// else the whole text, decoded as standard Base64.
    static QByteArray generatedImageBytes(const QString& url);

    static std::optional<ChatPictureData> find(const QString& key);
    static void insert(const QString& key, const ChatPictureData& picture);

    /// Decodes a generated picture's address and keeps it under `key`; on a worker thread for a large one.
    static QCoro::Task<ChatPictureData> decodeGenerated(QString key, QString url);
    /// The same, on the calling thread.
    static ChatPictureData decodeGeneratedNow(const QString& key, const QString& url);
};
