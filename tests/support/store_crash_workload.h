#pragma once

#include "core/di/service_locator.h"

#include "platform/boxstore/box_store.h"

#include "support/fake_clock.h"
#include "support/fake_secure_store.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class BuildingBlocksStorageService;
class ChatHistoryService;
class ErrorRecoveryService;
class FavoritesStorageService;
class SavedMessagesStorageService;
class TranscriptionStorageService;

/// What the local stores hold, as the crash checks compare it: texts, names and ids, in the stores' own
/// order, without the ids and times the stores draw themselves.
struct StoreSnapshot {
    struct Chat {
        QString name;
        QStringList messages;
        bool operator==(const Chat&) const = default;
    };

    QStringList favorites;
    QStringList snippets;
    QStringList textBlocks;
    QStringList personas;
    QMap<QString, Chat> chats;
    /// The transcription history, newest first, as "<id>: <text>".
    QStringList transcriptions;

    bool operator==(const StoreSnapshot&) const = default;
    /// A few lines for a failure message.
    QString describe() const;
};

/// The local stores of one box folder, opened as start-up opens them (BoxStorageService with a keyring
/// that holds a fixed test key), and the scripted work that the crash tests run on them: a chat exchange
/// saved into the chat history, a snippet, a text block, a persona and a favourite added, a chat renamed
/// and one deleted, three transcriptions saved, one saved again with a new text and one deleted, in a few
/// rounds with a restart of the app between them. Every other operation is one
/// call of a store. The stores read a clock of the workload's own, so that every run writes the same
/// number of bytes and its disk calls fall at the same places.
class StoreCrashWorkload {
public:
    explicit StoreCrashWorkload(const QString& folder);
    ~StoreCrashWorkload();
    StoreCrashWorkload(const StoreCrashWorkload&) = delete;
    StoreCrashWorkload& operator=(const StoreCrashWorkload&) = delete;

    /// The ids of the operations, in the order they run.
    static QStringList operationIds();
    /// What the stores hold after the first `count` operations on a folder that started empty.
    static StoreSnapshot expectedAfter(qsizetype count);

    /// Brings the common box up through BoxStorageService; throws what it throws.
    QCoro::Task<> open();
    /// Runs operation `index`; returns once its store reported success, throws its failure.
    QCoro::Task<> perform(qsizetype index);
    /// Reads everything back through the stores.
    QCoro::Task<StoreSnapshot> snapshot();
    /// The keys of the box whose value does not read; empty when all do.
    QStringList unreadableKeys() const;

    /// The common box; only after open().
    Box& box() const { return *m_box; }
    /// The transcription history's box; only after open().
    Box& transcriptionBox() const;
    const FakeSecureStore& keyring() const { return m_keyring; }
    /// The keyring item names a fresh folder starts with.
    static QStringList initialKeyringItems();

private:
    QCoro::Task<> restart();
    QCoro::Task<> saveExchange(QString chatId);
    QCoro::Task<> renameChat(QString chatId);
    QCoro::Task<> saveTranscription(QString id, QString text);
    void addPersona(const QString& name);
    QStringList personaNames() const;

    QString m_folder;
    std::unique_ptr<BoxStore> m_store;
    FakeSecureStore m_keyring;
    FakeClock m_clock;
    ServiceLocator m_locator;
    std::shared_ptr<Box> m_box;
    std::unique_ptr<ChatHistoryService> m_chats;
    std::unique_ptr<FavoritesStorageService> m_favorites;
    std::unique_ptr<SavedMessagesStorageService> m_snippets;
    std::unique_ptr<BuildingBlocksStorageService> m_textBlocks;
    std::shared_ptr<ErrorRecoveryService> m_errorRecovery;
    std::unique_ptr<TranscriptionStorageService> m_transcriptions;
};
