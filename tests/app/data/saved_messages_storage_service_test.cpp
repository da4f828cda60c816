/*
 * Checks how the saved-message service writes, lists, removes and re-reads its records in a local
 * box, with a fake clock supplying the times. Tests fill the box in two ways: through the service
 * itself, or by putting raw text under its key to present content that the service must cope with.
 * Results are read back through getAll and, where failures or set-aside values matter, through the
 * fixture's log and the box. The clock moves only when a test advances it, so creation times can
 * be compared exactly.
 */
#include "data/local/saved_messages_storage_service.h"

#include "local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QUuid>

namespace {

class SavedMessagesStorageServiceTest : public LocalStoreFixture {
protected:
    // Replaces the whole stored list and bypasses the service, so the next getAll or save meets
    // this text as it stands.
    void storeText(const QString& text) {
        box().put(SavedMessagesStorageService::savedKey(), BoxValue::fromText(text));
    }

    // A failed save is recorded as a test failure and yields a default message, so the calling
    // test runs on. ASSERT macros cannot be used here because the function returns a value.
    SavedMessage save(const QString& content, std::optional<QString> source = std::nullopt) {
        const auto outcome = outcomeOf(m_service.save(content, std::move(source)));
        EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
        return outcome.value.value_or(SavedMessage{});
    }

    // Built from members of the base fixture, which C++ constructs before this one.
    SavedMessagesStorageService m_service{m_locator, m_clock};
};

TEST_F(SavedMessagesStorageServiceTest, SavesNewestFirstAndKeepsThemAcrossARestart) {
    const Timestamp firstTime = m_clock.now();
    const SavedMessage first = save(QStringLiteral("first"), QStringLiteral("msg-1"));
    // Puts one second between the two saves, so their creation times differ while their text is
    // the same.
    m_clock.advance(std::chrono::seconds(1));
    const SavedMessage second = save(QStringLiteral("first"));

    EXPECT_FALSE(QUuid::fromString(first.id).isNull());
    EXPECT_NE(first.id, second.id) << "the same text saved twice is two snippets";
    EXPECT_EQ(first.createdAt, firstTime);
    EXPECT_EQ(first.sourceMessageId, QStringLiteral("msg-1"));
    EXPECT_EQ(m_service.getAll(), (QList<SavedMessage>{second, first}));
    EXPECT_TRUE(m_log.lines().last().endsWith(QStringLiteral("SavedMessagesStorageService: Saved message ") +
                                              second.id));

    // A second service instance has no memory of the saves, so the equal list must come from the
    // store.
    restart();
    EXPECT_EQ(SavedMessagesStorageService(m_locator, m_clock).getAll(), (QList<SavedMessage>{second, first}));
}

TEST_F(SavedMessagesStorageServiceTest, RemoveKeepsTheOthersAndRewritesWhenNothingMatched) {
    const SavedMessage a = save(QStringLiteral("a"));
    const SavedMessage b = save(QStringLiteral("b"));
    ASSERT_FALSE(failureOf(m_service.remove(a.id)));
    EXPECT_EQ(m_service.getAll(), QList<SavedMessage>{b});
    // An unknown id is no error: the call succeeds and b stays.
    ASSERT_FALSE(failureOf(m_service.remove(QStringLiteral("not-there"))));
    EXPECT_EQ(m_service.getAll(), QList<SavedMessage>{b});
}

struct StoredCase {
    const char* name;
    QString stored;
    // The ids read; nothing when the read must fail and log.
    std::optional<QStringList> ids;
};

class SavedMessagesReading : public SavedMessagesStorageServiceTest,
                             public ::testing::WithParamInterface<StoredCase> {};

// An empty id list and a missing one mean different things: the first expects a successful read
// without messages or error lines, the second an empty result with exactly one error line.
TEST_P(SavedMessagesReading, ReadsWhatItCanAndLogsWhatItCannot) {
    storeText(GetParam().stored);
    QStringList ids;
    for (const SavedMessage& message : m_service.getAll()) {
        ids.append(message.id);
    }
    if (GetParam().ids) {
        EXPECT_EQ(ids, *GetParam().ids);
        EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join(u'\n').toStdString();
    } else {
        EXPECT_TRUE(ids.isEmpty());
        ASSERT_EQ(errorLines().size(), 1);
        EXPECT_TRUE(
            errorLines().front().contains(QStringLiteral("SavedMessagesStorageService: getAll error: ")));
    }
}

// Elements that are no objects are skipped, so the 7 between a and b costs nothing. An object with
// a missing or mistyped field fails the whole read, so the valid a beside a content-less b is not
// returned either.
INSTANTIATE_TEST_SUITE_P(
    Stored, SavedMessagesReading,
    ::testing::Values(
        StoredCase{"empty_text", QString(), QStringList()},
        StoredCase{"not_an_array", QStringLiteral("{\"id\":\"x\"}"), QStringList()},
        StoredCase{"number_among_objects",
                   QStringLiteral("[{\"id\":\"a\",\"content\":\"A\"},7,{\"id\":\"b\",\"content\":\"B\"}]"),
                   QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        StoredCase{"object_without_content",
                   QStringLiteral("[{\"id\":\"a\",\"content\":\"A\"},{\"id\":\"b\"}]"), std::nullopt},
        StoredCase{"source_of_wrong_type",
                   QStringLiteral("[{\"id\":\"a\",\"content\":\"A\",\"sourceMessageId\":3}]"), std::nullopt},
        StoredCase{"no_json", QStringLiteral("[{"), std::nullopt}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(SavedMessagesStorageServiceTest, AMissingOrBrokenDateReadsAsNow) {
    storeText(QStringLiteral(
        "[{\"id\":\"a\",\"content\":\"A\"},{\"id\":\"b\",\"content\":\"B\",\"createdAt\":\"soon\"},"
        "{\"id\":\"c\",\"content\":\"C\",\"createdAt\":\"2024-05-01T10:20:30.123Z\"}]"));
    const QList<SavedMessage> messages = m_service.getAll();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].createdAt, m_clock.now());
    EXPECT_EQ(messages[1].createdAt, m_clock.now());
    EXPECT_EQ(messages[2].createdAt.toIso8601(), QStringLiteral("2024-05-01T10:20:30.123Z"));
}

TEST_F(SavedMessagesStorageServiceTest, TheJsonFormHasItsFourKeysAndNullForNoSource) {
    const SavedMessage message{QStringLiteral("id"), QStringLiteral("text"), m_clock.now(), std::nullopt};
    const QJsonObject json = message.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("content"), QStringLiteral("createdAt"),
                                        QStringLiteral("id"), QStringLiteral("sourceMessageId")}));
    // A missing key would read as undefined, for which isNull is false, so this proves the key is
    // written.
    EXPECT_TRUE(json.value(QStringLiteral("sourceMessageId")).isNull());
    EXPECT_EQ(SavedMessage::fromJson(json, m_clock), message);
}

TEST_F(SavedMessagesStorageServiceTest, AnUnreadableListIsSetAsideBeforeTheNextSave) {
    // This object has no content, so the list cannot be read; the save must start a new list and
    // keep the old text under its original key.
    storeText(QStringLiteral("[{\"id\":\"a\"}]"));
    const SavedMessage saved = save(QStringLiteral("new"));
    EXPECT_EQ(m_service.getAll(), QList<SavedMessage>{saved});
    const QList<Box::SetAsideValue> aside = box().setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.front().originalKey, QStringLiteral("prod_saved_messages"));
    EXPECT_EQ(aside.front().value->toText(), QStringLiteral("[{\"id\":\"a\"}]"));
}

TEST_F(SavedMessagesStorageServiceTest, WritesWithoutABoxFailAndSayWhy) {
    // Without the box, reading gives an empty list while save and remove report failure.
    QCoro::waitFor(m_locator.reset());
    EXPECT_TRUE(m_service.getAll().isEmpty());
    EXPECT_TRUE(outcomeOf(m_service.save(QStringLiteral("x"))).error);
    EXPECT_TRUE(failureOf(m_service.remove(QStringLiteral("x"))));
    EXPECT_TRUE(errorLines().filter(QStringLiteral("SavedMessagesStorageService: save error: ")).size() == 1);
    EXPECT_TRUE(errorLines().filter(QStringLiteral("SavedMessagesStorageService: remove error: ")).size() ==
                1);
}

TEST(SavedMessagesKey, FollowsTheEnvironmentName) {
    EXPECT_EQ(SavedMessagesStorageService::savedKey(), QStringLiteral("prod_saved_messages"));
}

}  // namespace
