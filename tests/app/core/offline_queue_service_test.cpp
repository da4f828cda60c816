// The offline queue on a real sealed box file: which stored operations run and which are dropped, what
// a failing run stores back, when runs start, and that the file neither shows nor runs changed content.

#include "app/core/offline_queue_fixture.h"

#include "core/exceptions/supabase_chat_error.h"
#include "support/await_task.h"
#include "support/box_file_tamper.h"
#include "support/task_outcome.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

// The one type start() registers an executor for; an entry of another type, such as "teleport",
// finds no executor and is dropped.
const QString kRecordType = QStringLiteral("record");

// What the test executor saw, and which ids it fails (with a text the network policy does not retry).
struct ExecutorLog {
    // The ids in the order they got past the wait, failed attempts included, so a repeated id
    // shows how often it was tried.
    QStringList ran;
    // Looked up at each attempt, so a test may fill it before or after start().
    QSet<QString> failing;
    /// Each run waits this long on the clock first (0: it completes at once).
    std::chrono::milliseconds delay{0};
};

// The operation comes by value because a coroutine keeps its parameters in its own frame, where
// the entry survives the sleep. The log and the clock come as pointers and must outlive the task.
QCoro::Task<> recordOperation(ExecutorLog* log, Clock* clock, PendingOperation operation) {
    if (log->delay.count() > 0) {
        co_await clock->sleep(log->delay);
    }
    // Noted before the failure check, so an attempt that throws still counts as run: "bad" failing
    // in three runs appears three times.
    log->ran.append(operation.id);
    if (log->failing.contains(operation.id)) {
        throw std::runtime_error("record not found");
    }
}

class OfflineQueueTest : public OfflineQueueFixture {
protected:
    // Makes the queue, gives it the record executor and waits for initialize(). The executor has
    // to be there first, since an online queue starts a run of its own and drops operations of a
    // type it does not know. Entries meant for that first run are seeded before this call.
    void start(bool online = true) {
        queue = makeQueue(online);
        queue->registerOperationExecutor(
            kRecordType,
            [this](PendingOperation operation) {
                // This lambda is no coroutine itself; it hands back the task of one that holds its
                // own copies and pointers, so nothing suspended depends on the lambda's captures.
                return recordOperation(&executed, &clock, std::move(operation));
            },
            [](const QJsonObject& data) {
                // Throwing is how a validator refuses an entry. A missing "text" reads as
                // undefined, not as a string, and is refused just like a number.
                if (!data.value(u"text").isString()) {
                    throw std::runtime_error("no text");
                }
            });
        // Waits for the set-up, not for the run it may have started: with a delay on the fake
        // clock this returns while the operation still sleeps. Tests call waitForRuns() for the
        // result.
        awaitTask(queue->initialize());
    }

    // Leaves out both retry counts, so the queue reads its defaults for them.
    QJsonObject recordEntry(const QString& id, std::chrono::minutes age = std::chrono::minutes(1)) const {
        return entry(id, kRecordType, QJsonObject{{"text", "hello"}}, age);
    }

    QStringList storedIds() {
        QStringList ids;
        for (const QJsonValue& value : stored().toArray()) {
            ids.append(value.toObject().value(u"id").toString());
        }
        return ids;
    }

    ExecutorLog executed;
};

// One way a stored entry can look at start-up, and whether it may still run.
struct StoredEntryCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    /// Changes the fresh entry "op" of type record into the case's entry.
    std::function<void(QJsonObject&, const FakeClock&)> shape;
    // True when "op" must reach the executor. Either way it must be gone from the store after the
    // run.
    bool runs;
};

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would clash.
class StoredEntryTest : public OfflineQueueTest, public ::testing::WithParamInterface<StoredEntryCase> {};

using std::chrono::hours;
using std::chrono::minutes;

// Rewrites the timestamp relative to the fake clock. A negative age lands in the future: -5
// minutes gives now plus 5 minutes.
void ageBy(QJsonObject& entry, const FakeClock& clock, std::chrono::minutes age) {
    entry.insert(u"timestamp", (clock.now() + -std::chrono::microseconds(age)).toIso8601());
}

// The two age rows pin the limit from both sides: 24 h 59 min still runs and 25 h does not, so the
// cut lies within that last minute.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoredEntryTest,
    ::testing::Values(
        StoredEntryCase{"a_day_and_59_minutes_old",
                        [](QJsonObject& e, const FakeClock& c) { ageBy(e, c, hours(24) + minutes(59)); },
                        true},
        StoredEntryCase{"25_hours_old", [](QJsonObject& e, const FakeClock& c) { ageBy(e, c, hours(25)); },
                        false},
        StoredEntryCase{"queued_in_the_future",
                        [](QJsonObject& e, const FakeClock& c) { ageBy(e, c, -minutes(5)); }, false},
        StoredEntryCase{"unknown_type",
                        [](QJsonObject& e, const FakeClock&) { e.insert(u"type", "teleport"); }, false},
        StoredEntryCase{"data_its_executor_refuses",
                        [](QJsonObject& e, const FakeClock&) {
                            // The number 7 fails the validator's isString() check, so the entry is
                            // dropped before the executor sees it.
                            e.insert(u"data", QJsonObject{{"text", 7}});
                        },
                        false},
        StoredEntryCase{"retries_used_up",
                        [](QJsonObject& e, const FakeClock&) {
                            // Three of three tries are spent, so the entry is dropped without
                            // another attempt.
                            e.insert(u"retryCount", 3);
                            e.insert(u"maxRetries", 3);
                        },
                        false},
        StoredEntryCase{"without_retry_counts",
                        [](QJsonObject& e, const FakeClock&) {
                            // Keeps the row true to its name even if the default entry should come
                            // to carry the counts.
                            e.remove(u"retryCount");
                            e.remove(u"maxRetries");
                        },
                        true}),
    [](const ::testing::TestParamInfo<StoredEntryCase>& info) { return std::string(info.param.name); });

// A sound entry follows the shaped one in each row, which shows that dropping "op" does not stop
// the run.
TEST_P(StoredEntryTest, RunsOnlyASoundOperationAndNeverKeepsADroppedOne) {
    QJsonObject op = recordEntry(QStringLiteral("op"));
    GetParam().shape(op, clock);
    seed(QJsonArray{op, recordEntry(QStringLiteral("sound"))});

    start();
    ASSERT_TRUE(waitForRuns(1));

    const QStringList expected =
        GetParam().runs ? QStringList{QStringLiteral("op"), QStringLiteral("sound")} : QStringList{"sound"};
    EXPECT_EQ(executed.ran, expected);
    // An empty array and not null: the run wrote the shortened list back, whereas a box that never
    // held a list reads as null.
    EXPECT_EQ(stored(), QJsonArray());
}

TEST_F(OfflineQueueTest, StoredEntryWithoutRetryCountsReadsAsZeroOfThree) {
    QJsonObject op = recordEntry(QStringLiteral("op"));
    seed(QJsonArray{op});
    // Offline, so no run takes the entry away before it is read back.
    start(false);

    const QList<PendingOperation> operations = queue->getPendingOperationsInternal();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations[0].retryCount, 0);
    EXPECT_EQ(operations[0].maxRetries, 3);
    EXPECT_EQ(operations[0].data, (QJsonObject{{"text", "hello"}}));
}

// Runs 1 to 3 try "bad" and store the counts 1, 2 and 3. The fourth finds 3 of 3 and drops it
// untried, so "bad" appears three times in the log and "good" once.
TEST_F(OfflineQueueTest, AFailingOperationCountsUpOncePerRunAndIsDroppedInTheFourth) {
    executed.failing.insert(QStringLiteral("bad"));
    const QJsonObject bad = recordEntry(QStringLiteral("bad"));
    seed(QJsonArray{bad, recordEntry(QStringLiteral("good"))});
    start();

    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(waitForRuns(run));
        const QJsonArray remaining = stored().toArray();
        ASSERT_EQ(remaining.size(), 1) << "run " << run;
        // Apart from the two counts the entry must stay as seeded, timestamp included, or a
        // failure would renew its age.
        QJsonObject expected = bad;
        expected.insert(u"retryCount", run);
        expected.insert(u"maxRetries", 3);
        EXPECT_EQ(remaining[0].toObject(), expected) << "run " << run;
        // Starts the run the next pass waits for; in the last pass that is the fourth, awaited
        // after the loop.
        queue->processQueueInBackground();
    }
    ASSERT_TRUE(waitForRuns(4));
    EXPECT_EQ(stored(), QJsonArray());
    EXPECT_EQ(executed.ran, (QStringList{"bad", "good", "bad", "bad"}));
    EXPECT_EQ(linesContaining(QStringLiteral("Skipping operation that exceeded max retries: bad")), 1);
    // Matches the first run alone, the one in which "good" succeeds beside the failing "bad".
    EXPECT_EQ(
        linesContaining(QStringLiteral("Queue processing completed: 1 processed, 1 failed, 1 remaining")), 1);
}

// Attempts within a run and the stored retry count are separate: three attempts here use up a
// single retry.
TEST_F(OfflineQueueTest, AnOperationFailingOnTheNetworkIsTriedThreeTimesWithinOneRun) {
    seed(QJsonArray{recordEntry(QStringLiteral("flaky"))});
    // Built by hand instead of through start(), because the executor has to throw a network text.
    queue = makeQueue(true);
    int attempts = 0;
    queue->registerOperationExecutor(
        kRecordType,
        [&attempts](PendingOperation) -> QCoro::Task<> {
            // The co_return below is never reached, but it makes the lambda a coroutine, so the
            // exception ends up in the returned task instead of leaving the call.
            ++attempts;
            throw std::runtime_error("connection refused");
            co_return;
        },
        [](const QJsonObject&) {});
    awaitTask(queue->initialize());
    // The waits between attempts run on the clock: about 1 s, then about 2 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll moves the fake clock by half a second, so waits of about three seconds in
            // sum pass after some six polls.
            clock.advance(std::chrono::milliseconds(500));
            return linesContaining(QStringLiteral("Queue processing completed")) == 1;
        },
        10000));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(linesContaining(QStringLiteral("Retrying queued operation flaky, attempt 1/3")), 1);
    EXPECT_EQ(linesContaining(QStringLiteral("Retrying queued operation flaky, attempt 2/3")), 1);
    EXPECT_EQ(stored().toArray()[0].toObject().value(u"retryCount").toInt(), 1);
}

// Called directly, the operation reports NO_EXECUTOR to its caller; met in a run, the same entry
// is dropped with a log line and no error.
TEST_F(OfflineQueueTest, AnUnknownTypeFailsWithNoExecutorAndARunDropsItUntried) {
    seed(QJsonArray{entry(QStringLiteral("odd"), QStringLiteral("teleport"), {})});
    start(false);

    const std::exception_ptr failure =
        failureOf(queue->processOperation(queue->getPendingOperationsInternal()[0]));
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("NO_EXECUTOR"));
        EXPECT_EQ(error.message(), QStringLiteral("No executor registered for operation type: teleport"));
    } catch (...) {
        // Does not end the test, so the run below is still checked.
        ADD_FAILURE() << "no StorageError";
    }

    // Going from none to ethernet counts as coming back online and starts the run.
    connectivity->set({ConnectionKind::ethernet});
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(stored(), QJsonArray());
    EXPECT_EQ(linesContaining(QStringLiteral("Dropping invalid operation odd (teleport)")), 1);
}

TEST_F(OfflineQueueTest, StartedOfflineItNeitherRunsNorTicksUntilTheConnectionComesBack) {
    seed(QJsonArray{recordEntry(QStringLiteral("op"))});
    start(false);
    EXPECT_FALSE(queue->hasPeriodicTimer());
    // Three intervals would have replayed the entry if a timer were ticking.
    clock.advance(OfflineQueueService::kProcessingInterval * 3);
    EXPECT_TRUE(executed.ran.isEmpty());
    EXPECT_EQ(linesContaining(QStringLiteral("Offline queue service initialized, online: false")), 1);

    connectivity->set({ConnectionKind::mobile});
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(executed.ran, QStringList{"op"});
    EXPECT_EQ(linesContaining(QStringLiteral("Device came back online, processing queue")), 1);
    // Coming online later does not start the periodic replay.
    EXPECT_FALSE(queue->hasPeriodicTimer());
}

TEST_F(OfflineQueueTest, OnlineAtStartItReplaysEveryFiveMinutesWhileSomethingIsStored) {
    start();
    EXPECT_TRUE(queue->hasPeriodicTimer());
    clock.advance(OfflineQueueService::kProcessingInterval);
    // The match is case-sensitive, so the capital P finds the line that opens a run and not "Queue
    // processing completed".
    EXPECT_EQ(linesContaining(QStringLiteral("Processing ")), 0);

    seed(QJsonArray{recordEntry(QStringLiteral("later"))});
    // One second short of the next tick, to show that the entry waits for the timer and that
    // seeding does not start a run.
    clock.advance(OfflineQueueService::kProcessingInterval - std::chrono::seconds(1));
    EXPECT_TRUE(executed.ran.isEmpty());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(executed.ran, QStringList{"later"});
}

TEST_F(OfflineQueueTest, ARunRequestedDuringAnotherIsSkipped) {
    executed.delay = std::chrono::seconds(1);
    seed(QJsonArray{recordEntry(QStringLiteral("slow"))});
    start();
    // The first run still sleeps in the executor, since the clock has not moved, so this request
    // meets a run in progress.
    queue->processQueueInBackground();

    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(executed.ran, QStringList{"slow"});
    EXPECT_EQ(linesContaining(QStringLiteral("Processing 1 queued operations")), 1);
    EXPECT_EQ(stored(), QJsonArray());
}

TEST_F(OfflineQueueTest, AnEmptyBoxRunsAndWritesNothing) {
    start();
    queue->processQueueInBackground();
    // Still null: a run that finds nothing does not even store an empty list.
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(queue->pendingOperationsCount(), 0);
    EXPECT_EQ(linesContaining(QStringLiteral("Processing ")), 0);
}

// Every file of the box: the database and its write-ahead log.
QByteArray boxFileBytes(const QString& folder) {
    QByteArray bytes;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        QFile content(file.filePath());
        // A file that cannot be opened adds nothing, which is why the caller checks that some
        // bytes were read.
        if (content.open(QIODevice::ReadOnly)) {
            bytes += content.readAll();
        }
    }
    return bytes;
}

TEST_F(OfflineQueueTest, TheBoxFilesNeverShowAQueuedMessageInTheClear) {
    // Offline, so the message stays in the box while its files are read.
    start(false);
    const QString secret = QStringLiteral("my bank pin is 4242");
    queue->savePendingOperationsInternal({PendingOperation{
        .id = "op-1", .type = kRecordType, .data = QJsonObject{{"text", secret}}, .timestamp = clock.now()}});
    EXPECT_EQ(queue->pendingOperationsCount(), 1);
    const QByteArray files = boxFileBytes(folder.path());
    // Without bytes the two searches below would pass and prove nothing.
    ASSERT_FALSE(files.isEmpty());
    EXPECT_FALSE(files.contains(secret.toUtf8()));
    // The id is hidden too, so the sealing covers the whole entry and not just the message text.
    EXPECT_FALSE(files.contains("op-1"));
}

TEST_F(OfflineQueueTest, AChangedValueRunsNothingAndIsKeptAside) {
    // seed() closes the box it opened, so the file is changed while this store does not hold it
    // open.
    seed(QJsonArray{recordEntry(QStringLiteral("op"))});
    tamperWithBoxFile(store.boxPath(QString::fromLatin1(OfflineQueueService::kBoxName)),
                      "UPDATE entries SET value = value || x'01'");
    start();
    EXPECT_TRUE(executed.ran.isEmpty());
    EXPECT_EQ(linesContaining(QStringLiteral("The stored pending operations cannot be opened")), 1);
    const std::shared_ptr<Box> box = store.box(QString::fromLatin1(OfflineQueueService::kBoxName));
    ASSERT_TRUE(box);
    // The changed value is kept, not deleted, so the data can still be looked at.
    EXPECT_EQ(box->setAsideValues().size(), 1);
}

TEST_F(OfflineQueueTest, ABoxWrittenUnderAnotherKeyRunsNothingAndIsSetAsideBesideAFreshOne) {
    {
        // A second store in the same folder writes a list under a key of its own. The block ends
        // its life before the queue opens the file.
        BoxStore other;
        other.init(folder.path());
        other
            .openBox(QString::fromLatin1(OfflineQueueService::kBoxName), BoxCipher(BoxCipher::generateKey()))
            ->put(QString::fromLatin1(OfflineQueueService::kOperationsKey),
                  boxValueFromJson(QJsonArray{recordEntry(QStringLiteral("forged"))}));
    }
    start();
    EXPECT_TRUE(executed.ran.isEmpty());
    // The box now under that name is a fresh one, readable with the fixture's key and without a
    // list.
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(linesContaining(QStringLiteral("cannot be opened with the stored key")), 1);
    QStringList asideFiles;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
        if (name.contains(QStringLiteral("unreadable"))) {
            asideFiles.append(name);
        }
    }
    EXPECT_FALSE(asideFiles.isEmpty());
}

}  // namespace
