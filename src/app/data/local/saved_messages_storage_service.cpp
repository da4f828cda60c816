/*
 * Keeps saved messages as one encoded list under a single key of the box, newest first. Saving and
 * removing each read the whole list, build a changed copy and write it back through store(), which
 * also receives the outcome of the read so that the old entry can be dealt with first. Read
 * failures are logged and carried in the result, while write failures are logged and rethrown.
 */
#include "data/local/saved_messages_storage_service.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

namespace {

const QString kSavedMessagesOwner = QStringLiteral("SavedMessagesStorageService");
const QString kSavedMessagesLogPrefix = QStringLiteral("SavedMessagesStorageService: ");

}  // namespace

SavedMessagesStorageService::SavedMessagesStorageService(ServiceLocator& locator, const Clock& clock)
    : m_locator(locator), m_clock(clock) {}

// Reads and writes must share this key; a changed suffix would leave the messages already saved
// behind under the old one.
QString SavedMessagesStorageService::savedKey() {
    return StorageConstants::commonStorage() + QLatin1String("_saved_messages");
}

StoredValue<QList<SavedMessage>> SavedMessagesStorageService::readAll() const {
    auto stored = StoredValue<QList<SavedMessage>>::read(
        m_locator, savedKey(), [this](const BoxValue& value) -> std::optional<QList<SavedMessage>> {
            // Returns a list whenever decoding succeeds. The clock is handed to the decoder along
            // with the text.
            return SavedMessage::decodeList(value.toText(), m_clock);
        });
    if (stored.error) {
        logError(kSavedMessagesLogPrefix + QStringLiteral("getAll error: ") + stored.errorText());
    }
    return stored;
}

QList<SavedMessage> SavedMessagesStorageService::getAll() const {
    return readAll().value;
}

// prepareWrite must precede put, which replaces the entry. `previous` has to be the latest read of
// this key, or changes made since would be lost.
void SavedMessagesStorageService::store(const StoredValue<QList<SavedMessage>>& previous,
                                        const QList<SavedMessage>& messages) {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    previous.prepareWrite(*box, savedKey(), kSavedMessagesOwner);
    box->put(savedKey(), BoxValue::fromText(SavedMessage::encodeList(messages)));
}

// The returned message carries the new id and time, and is handed out only after the write went
// through. An exception reaches whoever awaits the task.
QCoro::Task<SavedMessage> SavedMessagesStorageService::save(QString content,
                                                            std::optional<QString> sourceMessageId) {
    try {
        const StoredValue<QList<SavedMessage>> stored = readAll();
        SavedMessage message{m_uuids.v4(), content, m_clock.now(), std::move(sourceMessageId)};
        // Puts the new message in front: with b, a stored, saving c writes c, b, a. Content is not
        // compared, so saving the same text twice gives two entries with separate ids.
        store(stored, QList<SavedMessage>{message} + stored.value);
        logInfo(kSavedMessagesLogPrefix + QStringLiteral("Saved message ") + message.id);
        co_return message;
    } catch (...) {
        logError(kSavedMessagesLogPrefix + QStringLiteral("save error: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
}

QCoro::Task<> SavedMessagesStorageService::remove(QString id) {
    try {
        const StoredValue<QList<SavedMessage>> stored = readAll();
        QList<SavedMessage> remaining = stored.value;
        // Removes each message with this id. When none matches, the list is written back unchanged
        // and no error is raised.
        remaining.removeIf([&id](const SavedMessage& message) { return message.id == id; });
        store(stored, remaining);
    } catch (...) {
        logError(kSavedMessagesLogPrefix + QStringLiteral("remove error: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}
