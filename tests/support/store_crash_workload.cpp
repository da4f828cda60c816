/*
 * Runs a fixed script of store operations on the app's own services and works out from the same
 * script what the stores must hold after any number of them. perform() carries out one operation,
 * expectedAfter() replays the first ones in memory, and snapshot() reads the stores into the same
 * form, so the two can be compared directly. Both sides take their names and texts from the shared
 * helpers here. open() has to finish before anything is performed or read, and operations must run
 * in script order, since later ones change what earlier ones stored.
 */
#include "support/store_crash_workload.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/transcription_storage_service.h"
#include "data/local/box_storage_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <stdexcept>

namespace {

// Two rounds with a restart between them: the second works on a box that was closed (its WAL checkpointed
// and removed) and opened again, while a sweep over every disk call stays short.
constexpr int kCrashWorkloadRounds = 2;
// An answer of this length makes a chat entry span pages, so a torn write would show.
constexpr qsizetype kCrashAnswerLength = 3000;

// Each kind is handled twice, in perform() for the real stores and in expectedAfter() for the
// prediction; a new kind needs both or the two states drift apart.
enum class CrashOperationKind {
    saveExchange,
    addSnippet,
    addTextBlock,
    addPersona,
    addFavorite,
    renameChat,
    deleteChat,
    saveTranscription,
    deleteTranscription,
    restartApp
};

// One step of the script. Its id is what a run acknowledges, so it must be the same in the process
// that performs it and the one that checks it.
struct CrashOperation {
    QString id;
    CrashOperationKind kind;
    // The chat of an exchange, a rename or a delete; the transcription's id; the text of the other kinds.
    QString subject;
    // The transcript a transcription is saved with.
    QString text;
};

// crashTranscriptionTime() splits this id at its dashes and reads the round and number from it, so
// the two must change together.
QString crashTranscriptionId(int round, int number) {
    return QStringLiteral("transcription-%1-%2").arg(round).arg(number);
}

// Written in order, so a later number of a later round is newer.
Timestamp crashTranscriptionTime(const QString& id) {
    // "transcription-2-3" gives round 2 and number 3, so 120 s + 3 s after the base:
    // 1'700'000'123'000'000 µs. Numbers must stay below 60, or they would run into the next
    // round's minute.
    const QStringList parts = id.split(u'-');
    return Timestamp::fromMicrosecondsSinceEpoch(
        1'700'000'000'000'000 + parts.at(1).toLongLong() * 60'000'000 + parts.at(2).toLongLong() * 1'000'000);
}

// Builds the script from nothing but the round number, so every process gets the same ids and
// texts. The first round has 14 operations, the second 15 with its restart.
QList<CrashOperation> crashOperations() {
    QList<CrashOperation> operations;
    for (int round = 1; round <= kCrashWorkloadRounds; ++round) {
        if (round > 1) {
            // Closing checkpoints the WAL into the box and removes it; the next open starts a new one.
            operations.append(
                {QStringLiteral("restart-%1").arg(round), CrashOperationKind::restartApp, {}, {}});
        }
        const QString kept = QStringLiteral("chat-%1-kept").arg(round);
        const QString dropped = QStringLiteral("chat-%1-dropped").arg(round);
        // Appends the round to the name, which keeps ids unique: "rename" in round 2 becomes
        // "rename-2".
        const auto add = [&](const char* name, CrashOperationKind kind, const QString& subject) {
            operations.append(
                {QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round), kind, subject, {}});
        };
        add("exchange-kept-1", CrashOperationKind::saveExchange, kept);
        add("snippet", CrashOperationKind::addSnippet, QStringLiteral("Snippet of round %1").arg(round));
        add("text-block", CrashOperationKind::addTextBlock,
            QStringLiteral("Text block of round %1").arg(round));
        add("persona", CrashOperationKind::addPersona, QStringLiteral("Persona of round %1").arg(round));
        add("favorite", CrashOperationKind::addFavorite, QStringLiteral("crash-sweep/model-%1").arg(round));
        add("exchange-dropped-1", CrashOperationKind::saveExchange, dropped);
        // Grows a chat that is already stored, with other writes in between, so this saves over an
        // existing entry instead of adding one.
        add("exchange-kept-2", CrashOperationKind::saveExchange, kept);
        add("rename", CrashOperationKind::renameChat, kept);
        add("delete", CrashOperationKind::deleteChat, dropped);
        const auto transcribe = [&](const char* name, int number, const QString& text) {
            operations.append({QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round),
                               CrashOperationKind::saveTranscription, crashTranscriptionId(round, number),
                               text});
        };
        transcribe("transcription-1", 1, QStringLiteral("First note of round %1").arg(round));
        // Mixes characters of three and four bytes in UTF-8; the emoji also take two UTF-16 units
        // each, so a text cut or converted wrongly would differ on reading back.
        transcribe("transcription-2", 2, QStringLiteral("会议记录 %1 \U0001F3A4\U0001F600 done").arg(round));
        const QString marker = QStringLiteral("long transcript %1; ").arg(round);
        // The marker of round 1 has 19 characters: 3000 / 19 + 1 = 158 copies make 3002, cut to
        // exactly 3000.
        transcribe("transcription-3", 3,
                   marker.repeated(kCrashAnswerLength / marker.size() + 1).left(kCrashAnswerLength));
        // Reuses the id of number 1, so it replaces that transcript and keeps its creation time;
        // the count of transcriptions stays at three.
        transcribe("transcription-1-again", 1,
                   QStringLiteral("First note of round %1, corrected").arg(round));
        // Removes the middle one by time, leaving numbers 3 and 1 of the round.
        add("transcription-delete", CrashOperationKind::deleteTranscription, crashTranscriptionId(round, 2));
    }
    return operations;
}

// Built on first use and kept until the program ends, so references to its operations stay valid
// while a coroutine is suspended.
const QList<CrashOperation>& crashScript() {
    static const QList<CrashOperation> script = crashOperations();
    return script;
}

// `exchange` counts from 1 within its chat. The number in the text shows which exchange was lost
// or repeated.
QString crashQuestion(const QString& chatId, qsizetype exchange) {
    return QStringLiteral("Question %1 of %2").arg(exchange).arg(chatId);
}

// The chat and exchange recur through the whole answer, so a piece of another answer inside it
// would show. For chat-1-kept the marker has 25 characters: 121 copies make 3025, cut to 3000.
QString crashAnswer(const QString& chatId, qsizetype exchange) {
    const QString marker = QStringLiteral("answer %1 of %2; ").arg(exchange).arg(chatId);
    return marker.repeated(kCrashAnswerLength / marker.size() + 1).left(kCrashAnswerLength);
}

QString crashChatName(const QString& chatId) {
    return QStringLiteral("Chat %1").arg(chatId);
}

// Must differ from crashChatName(), or a lost rename could not be told from a stored one.
QString crashRenamedChatName(const QString& chatId) {
    return QStringLiteral("Renamed %1").arg(chatId);
}

// Fixed, not random: the process that checks a folder must hold the same key as the one that wrote
// it.
const QString kCrashTestKeyText =
    QString::fromLatin1(QByteArray(BoxCipher::kKeySize, '\x5a').toBase64(QByteArray::Base64UrlEncoding));

}  // namespace

// A short form for fault messages. Message and transcript texts are left out, so two states that
// differ only there print alike although the comparison tells them apart.
QString StoreSnapshot::describe() const {
    QStringList transcriptionIds;
    for (const QString& transcription : transcriptions) {
        transcriptionIds.append(transcription.section(QStringLiteral(": "), 0, 0));
    }
    // Shows only the last four favourites, since the script appends its own at the end: of 10 it
    // lists those from index 6, of 3 it lists all.
    QStringList lines{QStringLiteral("favourites (%1): %2")
                          .arg(favorites.size())
                          .arg(favorites.mid(qMax(0, favorites.size() - 4)).join(QStringLiteral(", "))),
                      QStringLiteral("snippets: ") + snippets.join(QStringLiteral(", ")),
                      QStringLiteral("text blocks: ") + textBlocks.join(QStringLiteral(", ")),
                      QStringLiteral("personas: ") + personas.join(QStringLiteral(", ")),
                      QStringLiteral("transcriptions: ") + transcriptionIds.join(QStringLiteral(", "))};
    for (auto it = chats.cbegin(); it != chats.cend(); ++it) {
        lines.append(
            QStringLiteral("chat %1 \"%2\": %3 messages").arg(it.key(), it->name).arg(it->messages.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

// Only sets up the services; no box is open until open() has run. The services made here get the
// locator, not a box, and so live on through restart().
StoreCrashWorkload::StoreCrashWorkload(const QString& folder)
    : m_folder(folder), m_store(std::make_unique<BoxStore>()) {
    // Stored before open(), so the stores find an existing key. The entry name must match
    // initialKeyringItems().
    m_keyring.items.insert(QLatin1String(BoxStorageService::kSecureKeyName), kCrashTestKeyText);
    m_chats =
        std::make_unique<ChatHistoryService>(m_locator, m_clock, [] { return QStringLiteral("writer"); });
    m_favorites =
        std::make_unique<FavoritesStorageService>(m_locator, [] { return QStringLiteral("writer"); });
    m_snippets = std::make_unique<SavedMessagesStorageService>(m_locator, m_clock);
    m_textBlocks = std::make_unique<BuildingBlocksStorageService>(m_locator, m_clock);
}

// Defined here, where the service types held by the std::unique_ptr members are complete, as
// deleting them requires.
StoreCrashWorkload::~StoreCrashWorkload() = default;

QStringList StoreCrashWorkload::operationIds() {
    QStringList ids;
    for (const CrashOperation& operation : crashScript()) {
        ids.append(operation.id);
    }
    return ids;
}

QStringList StoreCrashWorkload::initialKeyringItems() {
    return {QLatin1String(BoxStorageService::kSecureKeyName)};
}

// Replays the first `count` operations without touching a store. A count of 0 leaves just the
// default favourites, and one beyond the script gives the final state.
StoreSnapshot StoreCrashWorkload::expectedAfter(qsizetype count) {
    StoreSnapshot expected;
    // Asks the service for its defaults instead of repeating them, so a changed default list does
    // not break the comparison.
    expected.favorites = FavoritesStorageService(serviceLocator(), {}).defaultFavorites();
    QMap<QString, QString> transcripts;
    for (const CrashOperation& operation : crashScript().mid(0, count)) {
        switch (operation.kind) {
            case CrashOperationKind::saveExchange: {
                StoreSnapshot::Chat& chat = expected.chats[operation.subject];
                // An empty name means the chat is new; later exchanges leave the name alone, so a
                // rename would survive them.
                if (chat.name.isEmpty()) {
                    chat.name = crashChatName(operation.subject);
                }
                // Two messages make one exchange: a chat with 2 messages gets exchange 2 next.
                // saveExchange() counts the same way.
                const qsizetype exchange = chat.messages.size() / 2 + 1;
                chat.messages << crashQuestion(operation.subject, exchange)
                              << crashAnswer(operation.subject, exchange);
                break;
            }
            case CrashOperationKind::addSnippet:
                // Snippets and text blocks go to the front, personas and favourites to the end.
                // Snapshots compare these lists in order, so this has to match the order in which
                // the services return them.
                expected.snippets.prepend(operation.subject);
                break;
            case CrashOperationKind::addTextBlock:
                expected.textBlocks.prepend(operation.subject);
                break;
            case CrashOperationKind::addPersona:
                expected.personas.append(operation.subject);
                break;
            case CrashOperationKind::addFavorite:
                expected.favorites.append(operation.subject);
                break;
            case CrashOperationKind::renameChat:
                expected.chats[operation.subject].name = crashRenamedChatName(operation.subject);
                break;
            case CrashOperationKind::deleteChat:
                expected.chats.remove(operation.subject);
                break;
            case CrashOperationKind::saveTranscription:
                // Inserting under an existing id replaces the text, which is how the corrected
                // first note takes the place of the original.
                transcripts.insert(operation.subject, operation.text);
                break;
            case CrashOperationKind::deleteTranscription:
                transcripts.remove(operation.subject);
                break;
            case CrashOperationKind::restartApp:
                // A restart must not change stored data, so the states before and after it are
                // equal.
                break;
        }
    }
    // The map sorts by id, while the comparison needs newest first. After both rounds the order is
    // 2-3, 2-1, 1-3, 1-1.
    QStringList newestFirst = transcripts.keys();
    std::sort(newestFirst.begin(), newestFirst.end(), [](const QString& a, const QString& b) {
        return crashTranscriptionTime(a) > crashTranscriptionTime(b);
    });
    for (const QString& id : newestFirst) {
        expected.transcriptions.append(id + QStringLiteral(": ") + transcripts.value(id));
    }
    return expected;
}

// Opens the stores in dependent steps: the storage service is initialised, then the common box is
// opened, and only then can the box be fetched from the locator and the transcription history be
// loaded. A failure in one step ends the task with its exception.
QCoro::Task<> StoreCrashWorkload::open() {
    BoxStorageContext context;
    context.store = m_store.get();
    context.secureStore = &m_keyring;
    context.locator = &m_locator;
    // The lambda holds its own copy of the path, so it does not depend on this object.
    const QString folder = m_folder;
    context.applicationSupportPath = [folder] { return folder; };
    QCoro::Task<> preparing = BoxStorageService::init(0, context);
    co_await preparing;
    QCoro::Task<> opening = BoxStorageService::openCommonBox(0, context);
    co_await opening;
    m_box = m_locator.get<Box>();
    // Waits between retries on the real clock: nothing moves the workload's own while a store waits.
    m_errorRecovery =
        std::make_shared<ErrorRecoveryService>(*m_store, Clock::system(), std::nullopt, [] { return 0.5; });
    m_transcriptions =
        std::make_unique<TranscriptionStorageService>(m_errorRecovery, *m_store, m_locator, m_clock);
    QCoro::Task<> history = m_transcriptions->initialize();
    co_await history;
}

// Dereferences the lookup unchecked, so it may be called only after open() has succeeded.
Box& StoreCrashWorkload::transcriptionBox() const {
    return *m_store->box(QLatin1String(TranscriptionStorageService::kBoxName));
}

// As the app's next start: a new store over the same folder; the chat history sees the new box.
QCoro::Task<> StoreCrashWorkload::restart() {
    // The box handle and the transcription service, which was given a reference to the store, are
    // let go before that store is replaced.
    m_box.reset();
    m_transcriptions.reset();
    QCoro::Task<> resetting = m_locator.reset();
    co_await resetting;
    // The assignment destroys the old store once the new one exists, and open() runs only after
    // that. Keyring and clock stay, so the new store finds the same key and time keeps moving
    // forward.
    m_store = std::make_unique<BoxStore>();
    QCoro::Task<> opening = open();
    co_await opening;
}

// Every store call is made before its co_await: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<> StoreCrashWorkload::perform(qsizetype index) {
    const CrashOperation& operation = crashScript().at(index);
    // One second per operation gives successive saves different times, so sorting by time has no
    // ties between them.
    m_clock.advance(std::chrono::seconds(1));
    switch (operation.kind) {
        case CrashOperationKind::saveExchange: {
            QCoro::Task<> saving = saveExchange(operation.subject);
            co_await saving;
            break;
        }
        case CrashOperationKind::addSnippet: {
            QCoro::Task<SavedMessage> saving = m_snippets->save(operation.subject);
            co_await saving;
            break;
        }
        case CrashOperationKind::addTextBlock: {
            QCoro::Task<> adding = m_textBlocks->add(operation.subject);
            co_await adding;
            break;
        }
        case CrashOperationKind::addPersona:
            addPersona(operation.subject);
            break;
        case CrashOperationKind::addFavorite: {
            QCoro::Task<> saving = m_favorites->saveFavorite(operation.subject);
            co_await saving;
            break;
        }
        case CrashOperationKind::renameChat: {
            QCoro::Task<> renaming = renameChat(operation.subject);
            co_await renaming;
            break;
        }
        case CrashOperationKind::deleteChat: {
            QCoro::Task<> deleting = m_chats->deleteChatHistory(operation.subject);
            co_await deleting;
            break;
        }
        case CrashOperationKind::saveTranscription: {
            QCoro::Task<> saving = saveTranscription(operation.subject, operation.text);
            co_await saving;
            break;
        }
        case CrashOperationKind::deleteTranscription: {
            QCoro::Task<bool> deleting = m_transcriptions->deleteTranscription(operation.subject);
            // False means there was nothing to delete. Throwing keeps the operation from passing
            // as a success when an earlier save was lost.
            if (!co_await deleting) {
                throw std::runtime_error("the transcription to delete is not stored");
            }
            break;
        }
        case CrashOperationKind::restartApp: {
            QCoro::Task<> restarting = restart();
            co_await restarting;
            break;
        }
    }
}

// As the chat engine saves an answered prompt: the stored chat, or a new one, grown by one exchange.
QCoro::Task<> StoreCrashWorkload::saveExchange(QString chatId) {
    QCoro::Task<std::optional<ChatHistory>> reading = m_chats->getChatHistory(chatId);
    const std::optional<ChatHistory> stored = co_await reading;
    ChatHistory chat = stored ? *stored : ChatHistory::create(chatId, {}, {}, crashChatName(chatId), m_clock);
    // Counted from the stored chat, not from the script, so a lost exchange gives this one the
    // wrong number and shows in the comparison.
    const qsizetype exchange = chat.messages.size() / 2 + 1;
    chat.messages << UnifiedChatMessageModel::fromUser(crashQuestion(chatId, exchange), {}, std::nullopt,
                                                       m_clock)
                  << UnifiedChatMessageModel::fromAssistant(crashAnswer(chatId, exchange), false, false,
                                                            std::nullopt, QStringLiteral("Assistant"),
                                                            m_clock);
    chat.updatedAt = m_clock.now();
    QCoro::Task<> saving = m_chats->saveChatHistory(chat);
    co_await saving;
}

// The strings are taken by value: a coroutine keeps its own copies, which stay valid while it is
// suspended.
QCoro::Task<> StoreCrashWorkload::saveTranscription(QString id, QString text) {
    QCoro::Task<> saving = m_transcriptions->saveTranscription(
        TranscriptionModel{.id = id,
                           .text = text,
                           .createdAt = crashTranscriptionTime(id),
                           .recordingDuration = std::chrono::seconds(12),
                           .textLength = text.size(),
                           .audioFilePath = QStringLiteral("/recordings/%1.wav").arg(id),
                           .retranscriptionCount = 0,
                           .lastRetranscriptionAt = std::nullopt});
    co_await saving;
}

QCoro::Task<> StoreCrashWorkload::renameChat(QString chatId) {
    QCoro::Task<std::optional<ChatHistory>> reading = m_chats->getChatHistory(chatId);
    std::optional<ChatHistory> chat = co_await reading;
    // The script renames only chats it saved earlier, so a missing one means a write was lost.
    if (!chat) {
        throw std::runtime_error("the chat to rename is not stored");
    }
    chat->name = crashRenamedChatName(chatId);
    chat->updatedAt = m_clock.now();
    QCoro::Task<> saving = m_chats->saveChatHistory(*chat);
    co_await saving;
}

// The persona list is one JSON text under the personas key; a new persona goes at its end.
void StoreCrashWorkload::addPersona(const QString& name) {
    QJsonArray personas;
    const BoxValue stored = box().get(StorageConstants::personasKey());
    if (!stored.isNull()) {
        personas = QJsonDocument::fromJson(stored.toText().toUtf8()).array();
    }
    // The id and time differ between runs; that does no harm, because snapshots compare only the
    // names.
    personas.append(QJsonObject{{QStringLiteral("id"), UuidGenerator().v4()},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("description"), QStringLiteral("Writes as ") + name},
                                {QStringLiteral("contexts"), QJsonArray()},
                                {QStringLiteral("createdAt"), m_clock.now().toIso8601()}});
    // The whole list is written as one value, so a crash should leave either the old list or the
    // new one.
    box().put(StorageConstants::personasKey(),
              BoxValue::fromText(QString::fromUtf8(QJsonDocument(personas).toJson(QJsonDocument::Compact))));
}

// Throws on damaged data instead of returning fewer names; storeCrashFaults() then reports that
// the stores cannot be read back. A missing key is no damage and gives an empty list.
QStringList StoreCrashWorkload::personaNames() const {
    const BoxValue stored = box().get(StorageConstants::personasKey());
    QStringList names;
    if (stored.isNull()) {
        return names;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toText().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw std::runtime_error("the stored personas are no JSON array");
    }
    for (const QJsonValue& persona : document.array()) {
        if (!persona.toObject().value(QStringLiteral("name")).isString()) {
            throw std::runtime_error("a stored persona has no name");
        }
        names.append(persona.toObject().value(QStringLiteral("name")).toString());
    }
    return names;
}

// Reads everything through the services, as the app does, into the form that expectedAfter()
// builds. An exception from any of them ends the task, so no partial snapshot is returned.
QCoro::Task<StoreSnapshot> StoreCrashWorkload::snapshot() {
    StoreSnapshot snapshot;
    snapshot.favorites = m_favorites->getFavoritesModel();
    for (const SavedMessage& snippet : m_snippets->getAll()) {
        snapshot.snippets.append(snippet.content);
    }
    for (const BuildingBlock& block : m_textBlocks->getAll()) {
        snapshot.textBlocks.append(block.content);
    }
    snapshot.personas = personaNames();
    const QList<ChatHistory> chats = co_await m_chats->getAllChatHistories();
    for (const ChatHistory& chat : chats) {
        // Chats are keyed by id, so the order in which the service returns them does not matter;
        // the order of messages within a chat does.
        StoreSnapshot::Chat& stored = snapshot.chats[chat.chatId];
        stored.name = chat.name;
        for (const UnifiedChatMessageModel& message : chat.messages) {
            stored.messages.append(message.content);
        }
    }
    QCoro::Task<QList<TranscriptionModel>> loading = m_transcriptions->getTranscriptionHistory();
    const QList<TranscriptionModel> history = co_await loading;
    for (const TranscriptionModel& transcription : history) {
        // Must match the format in expectedAfter(); describe() also takes the part before the
        // first ": " as the id.
        snapshot.transcriptions.append(transcription.id + QStringLiteral(": ") + transcription.text);
    }
    co_return snapshot;
}

// Reads every value of the common box just to see whether it can be read. Only a BoxError marks a
// key as unreadable and lets the loop go on; other exceptions reach the caller.
QStringList StoreCrashWorkload::unreadableKeys() const {
    QStringList unreadable;
    const QStringList keys = box().keys();
    for (const QString& key : keys) {
        try {
            box().get(key);
        } catch (const BoxError&) {
            unreadable.append(key);
        }
    }
    return unreadable;
}
