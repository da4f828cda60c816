/*
 * Runs a ChatHistoryService on a local store and checks saving, reading and deleting, the split of
 * an old single map into entries, and the separation of accounts. The fixture's helpers run the
 * coroutines to their end and turn a failure into text, so an empty text stands for success. The
 * service asks a callback for the account, so a case changes user by assigning one fixture member.
 * Many cases also look past the service into the box, at keys, stored texts and set-aside values,
 * to see that old data was neither lost nor overwritten.
 */
#include "core/services/chat_history/chat_history_service.h"

#include "app/core/chat_history_samples.h"
#include "app/data/local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QJsonDocument>

namespace {

// The key of the old form, in which one JSON text held a map from chat id to chat.
const QString kStoreTestLegacyKey = QStringLiteral("chat_histories");

// QJsonObject keeps its keys sorted and the compact form has no spacing, so equal objects give
// equal texts and stored values can be compared as strings.
QString compactJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class ChatHistoryServiceTest : public LocalStoreFixture {
protected:
    // The times come from the fixture's clock, so two chats made without advancing it in between
    // carry the same dates.
    ChatHistory chat(const QString& id, int messageCount = 2) {
        return sampleChatHistory(id, QStringLiteral("Chat ") + id, messageCount, m_clock);
    }

    QList<ChatHistory> all() { return QCoro::waitFor(m_service->getAllChatHistories()); }
    std::optional<ChatHistory> get(const QString& id) {
        return QCoro::waitFor(m_service->getChatHistory(id));
    }
    // Gives an empty text when the save succeeds, otherwise the text of the exception, so one
    // comparison checks both that it failed and why.
    QString save(const ChatHistory& history) {
        return exceptionText(failureOf(m_service->saveChatHistory(history)));
    }
    QString remove(const QString& id) { return exceptionText(failureOf(m_service->deleteChatHistory(id))); }

    // Reads the entry straight from the box, without the service's parsing or recovery, to show
    // the exact text that was written.
    QString storedText(const QString& id) {
        return box().get(ChatHistoryService::entryKey(m_account, id)).toText();
    }
    // Collects the values moved away from `key`. A set-aside value may come without content, and
    // such ones are skipped here.
    QStringList setAsideTexts(const QString& key) {
        QStringList texts;
        const QList<Box::SetAsideValue> values = box().setAsideValues();
        for (const Box::SetAsideValue& value : values) {
            if (value.originalKey == key && value.value) {
                texts.append(value.value->toText());
            }
        }
        return texts;
    }
    bool logged(const QString& text) const { return !m_log.lines().filter(text).isEmpty(); }

    QString m_account = QStringLiteral("ada");

    // The callback reads m_account when it is called, not when the service is built, so assigning
    // the member switches the account of a service that is already running.
    std::unique_ptr<ChatHistoryService> m_service =
        std::make_unique<ChatHistoryService>(m_locator, m_clock, [this] { return m_account; });
};

// An empty text under the old key means no chats and is not damage, so it must leave no error
// line. The second round needs a new service, because the first one has already worked with a
// store that lacked the key.
TEST_F(ChatHistoryServiceTest, AnAbsentOrEmptyStoreReadsAsEmpty) {
    for (const bool storedEmptyText : {false, true}) {
        SCOPED_TRACE(storedEmptyText ? "empty text" : "absent");
        if (storedEmptyText) {
            box().put(kStoreTestLegacyKey, BoxValue::fromText(QString()));
            m_service =
                std::make_unique<ChatHistoryService>(m_locator, m_clock, [this] { return m_account; });
        }
        EXPECT_TRUE(all().isEmpty());
        EXPECT_FALSE(QCoro::waitFor(m_service->chatHistoryExists(QStringLiteral("a"))));
        EXPECT_FALSE(get(QStringLiteral("a")));
        EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join(u'\n').toStdString();
    }
    // The empty old value was cleared away during the second round, and none of the reads created
    // an entry.
    EXPECT_TRUE(box().keys().isEmpty());
}

TEST_F(ChatHistoryServiceTest, SavedChatsComeBackNewestFirstAndAfterARestart) {
    ChatHistory older = chat(QStringLiteral("older"));
    // Puts the two chats five minutes apart, so the order by date is definite.
    m_clock.advance(std::chrono::minutes(5));
    ChatHistory newer = chat(QStringLiteral("newer"), 3);
    // The newer chat is saved first, so the order of writing is the opposite of the order expected
    // below. Sorting by the time of the save would put "older" in front.
    ASSERT_EQ(save(newer), QString());
    ASSERT_EQ(save(older), QString());
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryService: Saved chat history older")));

    restart();
    // A new service over the reopened store can answer only from what was stored, not from chats
    // the earlier service held.
    m_service = std::make_unique<ChatHistoryService>(m_locator, m_clock, [this] { return m_account; });
    const QList<ChatHistory> chats = all();
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats[0], newer) << "the store keeps updatedAt as given";
    EXPECT_EQ(chats[1], older);
    EXPECT_EQ(get(QStringLiteral("older")), older);
    EXPECT_TRUE(QCoro::waitFor(m_service->chatHistoryExists(QStringLiteral("newer"))));
}

TEST_F(ChatHistoryServiceTest, AStoredChatSharesItsMessagesWithTheOneSaved) {
    // A long chat on screen and in the store is one list of messages, not two.
    const ChatHistory saved = chat(QStringLiteral("shared"), 40);
    ASSERT_EQ(save(saved), QString());
    const std::optional<ChatHistory> stored = get(QStringLiteral("shared"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, saved);
    // Equality would also hold for a full copy. This checks that both lists still point to one
    // block of data, which ends as soon as either side is modified and the list detaches.
    EXPECT_TRUE(stored->messages.isSharedWith(saved.messages));
}

TEST_F(ChatHistoryServiceTest, SavingTheSameIdReplacesTheEntryWhole) {
    ChatHistory first = chat(QStringLiteral("c"), 4);
    // The first version has more messages and an extra metadata member, so a save that merged
    // instead of replacing would leave traces in the chat or in the stored text.
    first.metadata.insert(QStringLiteral("loadedFromHistory"), true);
    ASSERT_EQ(save(first), QString());
    const ChatHistory shorter = chat(QStringLiteral("c"), 1);
    ASSERT_EQ(save(shorter), QString());
    EXPECT_EQ(get(QStringLiteral("c")), shorter);
    EXPECT_EQ(storedText(QStringLiteral("c")), compactJson(shorter.toJson()));
}

TEST_F(ChatHistoryServiceTest, AnInvalidChatIsRefusedAndNothingIsWritten) {
    const ChatHistory kept = chat(QStringLiteral("kept"));
    ASSERT_EQ(save(kept), QString());
    const QStringList keysBefore = box().keys();

    ChatHistory blank = chat(QStringLiteral("blank"));
    blank.name = QStringLiteral("   ");
    EXPECT_EQ(
        save(blank),
        QStringLiteral("Cannot save invalid chat history: Chat name cannot be empty or whitespace only"));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryService: Error saving chat history: Cannot save invalid")));

    // This refused save uses the id of a chat that is already stored, so the last check also
    // proves that a refusal leaves the existing entry alone.
    ChatHistory unreachable = chat(QStringLiteral("kept"), 1);
    // The length 8 covers "bad", the null character and "path". The repair step runs before
    // validation and turns this attachment into a placeholder of size 0, which the size rule then
    // refuses.
    unreachable.messages[0].attachments = {
        sampleLocalAttachment(QString::fromUtf8("bad\0path", 8), false, m_clock)};
    unreachable.messages[0].hasAttachments = true;
    EXPECT_EQ(save(unreachable),
              QStringLiteral("Cannot save invalid chat history: Message 0 is invalid: Attachment 0 "
                             "is invalid: Attachment size must be greater than 0"))
        << "the attachment whose file cannot be looked for became a placeholder";

    EXPECT_EQ(box().keys(), keysBefore);
    EXPECT_EQ(get(QStringLiteral("kept")), kept);
}

// A missing file is a warning and not an error: the chat is saved with that attachment marked
// unavailable, and its neighbour and the other message stay as they were.
TEST_F(ChatHistoryServiceTest, AnAttachmentWhoseFileIsGoneIsStoredUnavailable) {
    ChatHistory withFiles = chat(QStringLiteral("files"), 2);
    const AttachmentModel present =
        sampleLocalAttachment(m_dir.filePath(QStringLiteral("here.txt")), true, m_clock);
    const AttachmentModel gone =
        sampleLocalAttachment(m_dir.filePath(QStringLiteral("gone.txt")), false, m_clock);
    withFiles.messages[0].attachments = {present, gone};
    withFiles.messages[0].hasAttachments = true;
    ASSERT_EQ(save(withFiles), QString());

    EXPECT_TRUE(logged(QStringLiteral(
        "ChatHistoryService: Warnings when saving chat history files: 1 attachment(s) are not accessible")));
    const std::optional<ChatHistory> stored = get(QStringLiteral("files"));
    ASSERT_TRUE(stored);
    AttachmentModel expectedGone = gone;
    expectedGone.isAvailable = false;
    EXPECT_EQ(stored->messages[0].attachments, (QList<AttachmentModel>{present, expectedGone}));
    EXPECT_EQ(stored->messages[1], withFiles.messages[1]);
}

TEST_F(ChatHistoryServiceTest, AnOldSingleMapIsSplitIntoEntriesKeepingItsDamagedMember) {
    const ChatHistory good = chat(QStringLiteral("good"));
    QJsonObject damaged = chat(QStringLiteral("damaged")).toJson();
    // The text is valid JSON and the member is still an object, but its date cannot be read, so
    // the damage lies in one chat and not in the whole map.
    damaged.insert(QStringLiteral("createdAt"), QStringLiteral("not a date"));
    const QJsonObject legacy{{QStringLiteral("good"), good.toJson()}, {QStringLiteral("damaged"), damaged}};
    box().put(kStoreTestLegacyKey, BoxValue::fromText(compactJson(legacy)));

    // The old map's chats belong to no account until one takes them up.
    EXPECT_TRUE(all().isEmpty());
    QStringList unowned = m_service->unownedChatIds();
    // The ids come in no promised order, so they are sorted before the comparison.
    unowned.sort();
    EXPECT_EQ(unowned, QStringList({QStringLiteral("damaged"), QStringLiteral("good")}));
    ASSERT_FALSE(failureOf(m_service->adoptChats(unowned)));
    // The damaged chat is taken over as an entry but appears in neither kind of read; its stored
    // text is what the later checks look at.
    EXPECT_EQ(all(), QList<ChatHistory>{good});
    EXPECT_FALSE(get(QStringLiteral("damaged")));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryService: Error parsing chat history damaged: ")));
    EXPECT_TRUE(logged(QStringLiteral(
        "ChatHistoryService: Successfully recovered chat history damaged after parsing error")));

    ASSERT_EQ(save(chat(QStringLiteral("another"))), QString());
    EXPECT_EQ(storedText(QStringLiteral("damaged")), compactJson(damaged)) << "untouched by the later save";
    // After the split the old key is gone, while its complete text is kept among the set-aside
    // values as a second copy.
    EXPECT_FALSE(box().containsKey(kStoreTestLegacyKey));
    EXPECT_EQ(setAsideTexts(kStoreTestLegacyKey), QStringList{compactJson(legacy)});

    restart();
    m_service = std::make_unique<ChatHistoryService>(m_locator, m_clock, [this] { return m_account; });
    // The two chats are "good" and "another". The damaged entry is still stored but not listed,
    // and the adopted chats do not turn up as unowned again.
    EXPECT_EQ(all().size(), 2);
    EXPECT_TRUE(m_service->unownedChatIds().isEmpty());
}

TEST_F(ChatHistoryServiceTest, EachAccountSeesAndChangesOnlyItsOwnChats) {
    ASSERT_EQ(save(chat(QStringLiteral("ada-1"))), QString());
    // Both accounts will use this id, with three messages here and one for Ben, so the message
    // count later tells whose chat was read.
    ASSERT_EQ(save(chat(QStringLiteral("shared-id"), 3)), QString());

    m_account = QStringLiteral("ben");
    EXPECT_TRUE(all().isEmpty());
    EXPECT_FALSE(get(QStringLiteral("ada-1")));
    // Deleting another account's chat is treated like deleting an absent one: it succeeds and
    // changes nothing, as the last line of the case confirms.
    EXPECT_EQ(remove(QStringLiteral("ada-1")), QString());
    const ChatHistory bens = chat(QStringLiteral("shared-id"), 1);
    ASSERT_EQ(save(bens), QString());
    EXPECT_EQ(all(), QList<ChatHistory>{bens});

    // With no account, reading quietly gives an empty list, but saving must fail, since the chat
    // would otherwise vanish without notice.
    m_account.clear();
    EXPECT_TRUE(all().isEmpty()) << "nobody signed in";
    EXPECT_EQ(save(chat(QStringLiteral("nobody's"))),
              QStringLiteral("No account is signed in to keep the chat for"));

    m_account = QStringLiteral("ada");
    const QList<ChatHistory> adas = all();
    ASSERT_EQ(adas.size(), 2);
    EXPECT_EQ(get(QStringLiteral("shared-id"))->messageCount(), 3) << "Ben's save left Ada's chat alone";
    EXPECT_TRUE(get(QStringLiteral("ada-1")));
}

TEST_F(ChatHistoryServiceTest, AnUnownedChatTheAccountAlreadyKeepsIsSetAsideNotLost) {
    const ChatHistory kept = chat(QStringLiteral("c"), 3);
    ASSERT_EQ(save(kept), QString());
    // One message against the three of the kept chat makes the two versions easy to tell apart. It
    // is put directly under the unowned key, as if it had been left from before.
    const QString earlier = compactJson(chat(QStringLiteral("c"), 1).toJson());
    box().put(ChatHistoryService::unownedEntryKey(QStringLiteral("c")), BoxValue::fromText(earlier));
    // An id with no unowned entry is passed over without an error. For "c" the account's own
    // version wins and the unowned text is set aside.
    ASSERT_FALSE(failureOf(m_service->adoptChats({QStringLiteral("c"), QStringLiteral("absent")})));
    EXPECT_EQ(get(QStringLiteral("c")), kept);
    EXPECT_TRUE(m_service->unownedChatIds().isEmpty());
    EXPECT_EQ(setAsideTexts(ChatHistoryService::unownedEntryKey(QStringLiteral("c"))), QStringList{earlier});
}

TEST_F(ChatHistoryServiceTest, AnOldValueThatIsNoJsonObjectIsSetAsideNotReplaced) {
    // Three ways to be unreadable: text cut off in the middle, valid JSON that is not an object,
    // and a value that is not text at all.
    const QList<BoxValue> unreadableValues = {BoxValue::fromText(QStringLiteral("{\"a\": tru")),
                                              BoxValue::fromText(QStringLiteral("[1, 2]")),
                                              BoxValue::fromInt(5)};
    for (const BoxValue& unreadable : unreadableValues) {
        SCOPED_TRACE(BoxValue::typeName(unreadable.type()).toStdString());
        box().put(kStoreTestLegacyKey, unreadable);
        m_service = std::make_unique<ChatHistoryService>(m_locator, m_clock, [this] { return m_account; });
        EXPECT_TRUE(all().isEmpty());
        EXPECT_TRUE(logged(QStringLiteral("ChatHistoryService: Error retrieving chat histories map: ")));
        ASSERT_EQ(save(chat(QStringLiteral("fresh"))), QString());
        EXPECT_FALSE(box().containsKey(kStoreTestLegacyKey));
        // Leaves the account empty again, so the next round's check for an empty list still means
        // something.
        ASSERT_EQ(remove(QStringLiteral("fresh")), QString());
    }
    // Brings text and integer values to one form, so that the mixed list can be compared at once;
    // the integer 5 becomes "5".
    const auto describe = [](const BoxValue& value) {
        return value.type() == BoxValue::Type::text ? value.toText() : QString::number(value.toInt());
    };
    QStringList expected;
    for (const BoxValue& value : unreadableValues) {
        expected.append(describe(value));
    }
    QStringList setAside;
    const QList<Box::SetAsideValue> values = box().setAsideValues();
    for (const Box::SetAsideValue& value : values) {
        setAside.append(value.value ? describe(*value.value) : QStringLiteral("unopened"));
    }
    // All three values are still there, in the order in which they were stored. A value that could
    // not be opened would show up as "unopened" and fail the comparison.
    EXPECT_EQ(setAside, expected);
}

TEST_F(ChatHistoryServiceTest, SavingOverADamagedEntrySetsTheOldTextAside) {
    // Valid JSON, but the name is a number, so the entry does not read as a chat. The later save
    // has to keep this text before writing over it.
    const QString damagedText = QStringLiteral("{\"chatId\":\"c\",\"name\":7}");
    box().put(ChatHistoryService::entryKey(m_account, QStringLiteral("c")), BoxValue::fromText(damagedText));
    EXPECT_FALSE(get(QStringLiteral("c")));

    const ChatHistory replacement = chat(QStringLiteral("c"));
    ASSERT_EQ(save(replacement), QString());
    EXPECT_EQ(get(QStringLiteral("c")), replacement);
    EXPECT_EQ(setAsideTexts(ChatHistoryService::entryKey(m_account, QStringLiteral("c"))),
              QStringList{damagedText});
}

TEST_F(ChatHistoryServiceTest, ASaveAndADeleteStartedTogetherBothTakeEffect) {
    ASSERT_EQ(save(chat(QStringLiteral("old"))), QString());
    const ChatHistory added = chat(QStringLiteral("new"));
    // Both coroutines are started before either is awaited, so their work can overlap. If each
    // rewrote a shared copy of the chats, the later write would undo the earlier one.
    QCoro::Task<> saving = m_service->saveChatHistory(added);
    QCoro::Task<> deleting = m_service->deleteChatHistory(QStringLiteral("old"));
    EXPECT_FALSE(failureOf(std::move(saving)));
    EXPECT_FALSE(failureOf(std::move(deleting)));

    EXPECT_EQ(all(), QList<ChatHistory>{added});
    EXPECT_EQ(box().keys(), QStringList{ChatHistoryService::entryKey(m_account, QStringLiteral("new"))});
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryService: Deleted chat history old")));
}

TEST_F(ChatHistoryServiceTest, DeletingAnAbsentOrEmptyIdWritesNothing) {
    ASSERT_EQ(save(chat(QStringLiteral("kept"))), QString());
    const QStringList keysBefore = box().keys();

    // Deleting an absent chat succeeds and is merely logged, while an empty id is a mistake of the
    // caller and fails.
    EXPECT_EQ(remove(QStringLiteral("absent")), QString());
    EXPECT_TRUE(
        logged(QStringLiteral("ChatHistoryService: Chat history absent does not exist, nothing to delete")));
    EXPECT_EQ(remove(QString()), QStringLiteral("Chat ID cannot be empty"));
    EXPECT_TRUE(
        logged(QStringLiteral("ChatHistoryService: Error deleting chat history : Chat ID cannot be empty")));

    // Reading with an empty id logs the error and returns nothing. An exception would leave
    // QCoro::waitFor and fail the test.
    EXPECT_FALSE(get(QString()));
    EXPECT_TRUE(logged(
        QStringLiteral("ChatHistoryService: Error retrieving chat history : Chat ID cannot be empty")));
    EXPECT_EQ(box().keys(), keysBefore);
    EXPECT_TRUE(box().setAsideValues().isEmpty());
}

}  // namespace
