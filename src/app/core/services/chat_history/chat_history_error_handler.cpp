/*
 * Rebuilds a usable chat from raw stored JSON, and separately checks a list of already loaded
 * attachments and marks those it cannot vouch for. For a chat, the extract helpers read each field
 * leniently and the caller supplies a default when they return nothing. ChatHistoryRecovery then
 * works downwards through messages and their attachments, and the finished chat must pass its own
 * validation before it is returned. A bad entry normally costs only that entry, while a wrongly
 * typed message list or metadata value costs the whole chat. Exceptions raised by these steps are
 * caught and mostly logged, so a failed recovery shows as an empty optional.
 */
#include "core/services/chat_history/chat_history_error_handler.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/uuid_generator.h"
#include "data/models/chat_history.h"
#include "platform/time/clock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace {

const QString kErrorHandlerLogPrefix = QStringLiteral("ChatHistoryErrorHandler: ");

// Below the largest 64-bit integer, so a cut number always fits.
constexpr double kLargestWholeJsonNumber = 9.2e18;

// Stored dates lie within 100,000,000 days of 1970-01-01, in milliseconds.
constexpr double kLargestRecoverableMilliseconds = 8.64e15;

// JSON has one kind of number; one without a fraction counts as an integer here.
std::optional<qint64> wholeJsonNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The comparison is negated so that NaN fails it too. The range must be checked before the
    // cast below, because converting an out-of-range double to an integer is undefined. For
    // example, 3.0 gives 3, while 3.5 and 1e19 give nothing.
    if (!(std::fabs(number) < kLargestWholeJsonNumber) || std::trunc(number) != number) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

// Turns whatever is stored under the key into text, so an id saved as the number 42 is read as
// "42". Only null or a missing key gives nothing; an empty string is returned as it is, so a
// caller's value_or default does not replace it.
std::optional<QString> extractString(const QJsonObject& raw, QStringView key) {
    const QJsonValue value = raw.value(key);
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Whole numbers go through the integer overload because QString::number on a double
            // keeps six significant digits: 1234567 would come out as "1.23457e+06".
            if (const std::optional<qint64> whole = wholeJsonNumber(value)) {
                return QString::number(*whole);
            }
            return QString::number(value.toDouble());
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return std::nullopt;
}

// Gives nothing only when the value cannot be read as a flag, such as null, a list or 0.5. A
// string always gives an answer: "TRUE" is true and any other text, "1" included, is false, so the
// caller's default is not used for strings.
std::optional<bool> extractBool(const QJsonObject& raw, QStringView key) {
    const QJsonValue value = raw.value(key);
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isString()) {
        return value.toString().toLower() == u"true";
    }
    if (const std::optional<qint64> whole = wholeJsonNumber(value)) {
        return *whole != 0;
    }
    return std::nullopt;
}

// Accepts an ISO 8601 string or a whole number of milliseconds since the epoch. Numbers with a
// fraction give nothing.
std::optional<Timestamp> extractDateTime(const QJsonObject& raw, QStringView key) {
    const QJsonValue value = raw.value(key);
    if (value.isString()) {
        return Timestamp::parseIso8601(value.toString());
    }
    const std::optional<qint64> milliseconds = wholeJsonNumber(value);
    // This limit also protects the multiplication below: 8.64e15 times 1000 is 8.64e18, which
    // still fits in 64 bits, whereas a larger whole number could overflow.
    if (!milliseconds || std::fabs(double(*milliseconds)) > kLargestRecoverableMilliseconds) {
        return std::nullopt;
    }
    return Timestamp::fromMicrosecondsSinceEpoch(*milliseconds * 1000);
}

// Never rejects a value: letter case is ignored, and an unknown, missing or non-string role
// becomes assistant. The result also decides the isMine default in recoverMessage.
ChatRole recoverChatRole(const QJsonValue& value) {
    if (!value.isString()) {
        return ChatRole::assistant;
    }
    const QString role = value.toString().toLower();
    if (role == u"user") {
        return ChatRole::user;
    }
    if (role == u"system") {
        return ChatRole::system;
    }
    if (role == u"tool") {
        return ChatRole::tool;
    }
    return ChatRole::assistant;
}

// The list under `key`: empty when absent or null; throws when it is something else.
QJsonArray optionalRawList(const QJsonObject& raw, QStringView key) {
    const QJsonValue value = raw.value(key);
    if (value.isNull() || value.isUndefined()) {
        return {};
    }
    // How much is lost depends on the caller: for "attachments" the throw drops one message, for
    // "messages" it ends the recovery of the whole chat.
    if (!value.isArray()) {
        throw std::invalid_argument(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    }
    return value.toArray();
}

// Throws for a path holding a NUL character: the operating system cannot be asked about it.
bool localFileExists(const QString& path) {
    if (path.contains(QChar(0))) {
        throw std::runtime_error("Cannot check existence of file");
    }
    return QFileInfo::exists(path);
}

// Fills only the fields that are empty or not positive and keeps the rest, the id included.
AttachmentModel repairAttachment(const AttachmentModel& attachment) {
    AttachmentModel repaired = attachment;
    if (repaired.name.isEmpty()) {
        repaired.name = QStringLiteral("Unnamed attachment");
    }
    if (repaired.path.isEmpty()) {
        repaired.path = ChatHistoryErrorHandler::kMissingPath.toString();
    }
    if (repaired.size <= 0) {
        repaired.size = 1;
    }
    if (repaired.mimeType.isEmpty()) {
        repaired.mimeType = QStringLiteral("application/octet-stream");
    }
    // Cleared even if the path was good, since the file is not looked up on this route.
    repaired.isAvailable = false;
    return repaired;
}

QString bracketedTexts(const QStringList& texts) {
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Rebuilds the parts of one stored chat; the clock is read at each step that stamps the time.
class ChatHistoryRecovery {
public:
    // Only a reference to the clock is kept, so the clock must outlive this object.
    explicit ChatHistoryRecovery(const Clock& clock) : m_clock(clock) {}

    QJsonObject recoverMetadata(const QJsonValue& raw, qsizetype messageCount) const {
        QJsonObject metadata;
        if (!raw.isNull() && !raw.isUndefined()) {
            if (!raw.isObject()) {
                throw std::invalid_argument("\"metadata\" is not an object");
            }
            metadata = raw.toObject();
        }
        // Stored metadata is kept, but insert replaces these four keys if they are already there.
        // The count is of the messages that survived: 10 stored entries with 2 dropped give 8.
        metadata.insert(u"totalMessages", messageCount);
        metadata.insert(u"lastActivity", m_clock.now().toIso8601());
        metadata.insert(u"recovered", true);
        metadata.insert(u"recoveryTimestamp", m_clock.now().toIso8601());
        return metadata;
    }

    // Tries the strict parser first and rebuilds field by field only when that throws or yields an
    // invalid message. Stored order is kept, and entries that are not objects are skipped.
    QList<UnifiedChatMessageModel> recoverMessages(const QJsonArray& raw) const {
        QList<UnifiedChatMessageModel> messages;
        for (qsizetype index = 0; index < raw.size(); ++index) {
            if (!raw[index].isObject()) {
                continue;
            }
            const QJsonObject element = raw[index].toObject();
            try {
                const UnifiedChatMessageModel message = UnifiedChatMessageModel::fromJson(element);
                if (message.isValid()) {
                    messages.append(message);
                    continue;
                }
            } catch (...) {
            }
            if (std::optional<UnifiedChatMessageModel> rebuilt = recoverMessage(element, index)) {
                messages.append(std::move(*rebuilt));
            }
        }
        logInfo(kErrorHandlerLogPrefix +
                QStringLiteral("Recovered %1 messages from %2 entries").arg(messages.size()).arg(raw.size()));
        return messages;
    }

    std::optional<UnifiedChatMessageModel> recoverMessage(const QJsonObject& raw, qsizetype index) const {
        try {
            UnifiedChatMessageModel message;
            // A missing id gets a random one, so recovering the same raw data twice gives two
            // different ids.
            message.id = extractString(raw, u"id").value_or(UuidGenerator().v4());
            message.content = extractString(raw, u"content").value_or(QStringLiteral("Recovered message"));
            message.role = recoverChatRole(raw.value(u"role"));
            message.timestamp = extractDateTime(raw, u"timestamp").value_or(m_clock.now());
            // Falls back on the role, so the role must be set first: without a stored flag, only a
            // user message counts as the user's own.
            message.isMine = extractBool(raw, u"isMine").value_or(message.role == ChatRole::user);
            message.attachments = recoverAttachments(optionalRawList(raw, u"attachments"));
            // Derived from the attachments actually recovered, not from a stored flag, so the two
            // cannot disagree when entries were dropped.
            message.hasAttachments = !message.attachments.isEmpty();
            message.contentType = MessageContentType::text;
            return message;
        } catch (...) {
            // The index is the position in the stored list, which can differ from the position
            // among the recovered messages.
            logWarning(kErrorHandlerLogPrefix + QStringLiteral("Failed to recover message at index %1: %2")
                                                    .arg(index)
                                                    .arg(exceptionText(std::current_exception())));
        }
        return std::nullopt;
    }

    QList<AttachmentModel> recoverAttachments(const QJsonArray& raw) const {
        QList<AttachmentModel> attachments;
        for (const QJsonValue& element : raw) {
            if (!element.isObject()) {
                continue;
            }
            try {
                // Unlike messages, a parsed attachment is taken without a validity check; only an
                // exception leads to the rebuild below.
                attachments.append(AttachmentModel::fromJson(element.toObject()));
                continue;
            } catch (...) {
            }
            if (std::optional<AttachmentModel> rebuilt = recoverAttachment(element.toObject())) {
                attachments.append(std::move(*rebuilt));
            }
        }
        return attachments;
    }

    std::optional<AttachmentModel> recoverAttachment(const QJsonObject& raw) const {
        const QJsonValue size = raw.value(u"size");
        const bool sizeGiven = !size.isNull() && !size.isUndefined();
        // A missing or null size is accepted and becomes 0, but one that is not a number, or is
        // too large to cast, drops the attachment. A fraction is cut off later, so 10.7 becomes
        // 10.
        if (sizeGiven && (!size.isDouble() || !(std::fabs(size.toDouble()) < kLargestWholeJsonNumber))) {
            return std::nullopt;
        }
        AttachmentFileOptions options;
        options.id = extractString(raw, u"id").value_or(UuidGenerator().v4());
        options.isAvailable = false;
        return AttachmentModel::fromFile(
            extractString(raw, u"name").value_or(QStringLiteral("Recovered attachment")),
            extractString(raw, u"path").value_or(ChatHistoryErrorHandler::kMissingPath.toString()),
            sizeGiven ? static_cast<qint64>(std::trunc(size.toDouble())) : 0,
            extractString(raw, u"mimeType").value_or(QStringLiteral("application/octet-stream")), options,
            m_clock);
    }

private:
    const Clock& m_clock;
};

}  // namespace

ChatHistoryErrorHandler::ChatHistoryErrorHandler(const Clock& clock) : m_clock(clock) {}

QCoro::Task<std::optional<ChatHistory>> ChatHistoryErrorHandler::recoverChatHistory(QString key,
                                                                                    QJsonObject raw) const {
    logInfo(kErrorHandlerLogPrefix + QStringLiteral("Attempting to recover chat history ") + key);
    try {
        const ChatHistoryRecovery recovery(m_clock);
        // Read once, so a chat missing both dates gets the same creation and update time.
        const Timestamp now = m_clock.now();
        ChatHistory chat;
        chat.chatId = extractString(raw, u"chatId").value_or(key);
        chat.isPrivate = extractBool(raw, u"private").value_or(false);
        chat.name = extractString(raw, u"name").value_or(QStringLiteral("Recovered Chat"));
        chat.createdAt = extractDateTime(raw, u"createdAt").value_or(now);
        chat.updatedAt = extractDateTime(raw, u"updatedAt").value_or(now);
        // Messages must come before the metadata, which records how many were recovered.
        chat.messages = recovery.recoverMessages(optionalRawList(raw, u"messages"));
        chat.metadata = recovery.recoverMetadata(raw.value(u"metadata"), chat.messages.size());
        // The defaults do not guarantee a valid chat, so this check has the last word.
        const QStringList errors = chat.validationErrors();
        if (errors.isEmpty()) {
            logInfo(kErrorHandlerLogPrefix + QStringLiteral("Successfully recovered chat history ") + key);
            co_return chat;
        }
        // Passing both texts to one arg call fills the placeholders in a single pass, so a key
        // containing "%2" is not itself substituted.
        logWarning(kErrorHandlerLogPrefix + QStringLiteral("Recovered chat history %1 is still invalid: %2")
                                                .arg(key, bracketedTexts(errors)));
    } catch (...) {
        logError(kErrorHandlerLogPrefix + QStringLiteral("Failed to recover chat history %1: %2")
                                              .arg(key, exceptionText(std::current_exception())));
    }
    // Reached both after an exception and after failed validation; only the log tells the two
    // apart.
    co_return std::nullopt;
}

// Returns one entry for each input, in the same order: unchanged, marked unavailable, repaired or
// replaced by a placeholder. The input list is not modified.
QList<AttachmentModel> ChatHistoryErrorHandler::validateAndRepairAttachments(
    const QList<AttachmentModel>& attachments) const {
    QList<AttachmentModel> results;
    results.reserve(attachments.size());
    for (const AttachmentModel& attachment : attachments) {
        try {
            const QStringList errors = attachment.validationErrors();
            // Validity is tested before the disk, so an invalid attachment is repaired without its
            // file being looked up. Cloud attachments skip the lookup as well.
            if (!errors.isEmpty()) {
                logWarning(
                    kErrorHandlerLogPrefix +
                    QStringLiteral("Invalid attachment %1: %2").arg(attachment.id, bracketedTexts(errors)));
                results.append(repairAttachment(attachment));
            } else if (attachment.storageType != AttachmentStorageType::cloud &&
                       !localFileExists(attachment.path)) {
                // The path names the user's file, which only the debug log may show.
                logWarning(kErrorHandlerLogPrefix + QStringLiteral("Missing file for attachment ") +
                           attachment.id);
                logDebug(
                    kErrorHandlerLogPrefix +
                    QStringLiteral("Missing file for attachment %1: %2").arg(attachment.id, attachment.path));
                // Only the flag changes; the path is kept as it was.
                AttachmentModel unavailable = attachment;
                unavailable.isAvailable = false;
                results.append(unavailable);
            } else {
                // Kept exactly as given, so a flag already set to unavailable stays that way even
                // when the file is found.
                results.append(attachment);
            }
        } catch (...) {
            logError(kErrorHandlerLogPrefix +
                     QStringLiteral("Error processing attachment %1: %2")
                         .arg(attachment.id, exceptionText(std::current_exception())));
            const QString name =
                attachment.name.isEmpty() ? QStringLiteral("Unknown attachment") : attachment.name;
            // Also reached when localFileExists throws for a path with a NUL character. The id and
            // MIME type carry over, but the original path and size do not.
            results.append(createPlaceholderAttachment(attachment.id, attachment.mimeType, name));
        }
    }
    logInfo(
        kErrorHandlerLogPrefix +
        QStringLiteral("Processed %1 attachments, %2 retained").arg(attachments.size()).arg(results.size()));
    return results;
}

AttachmentModel ChatHistoryErrorHandler::createPlaceholderAttachment(const QString& id,
                                                                     const QString& mimeType,
                                                                     const QString& name) const {
    AttachmentFileOptions options;
    options.id = id;
    options.isAvailable = false;
    return AttachmentModel::fromFile(QStringLiteral("Missing: ") + name, kMissingFilePath.toString(), 0,
                                     mimeType, options, m_clock);
}
