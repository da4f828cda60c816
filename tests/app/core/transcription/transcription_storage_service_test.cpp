/*
 * Runs the transcription storage service against a real box store in a temporary folder, with a
 * fake clock in place of real time. The fixture builds the locator, the store, the recovery
 * service and the storage service in that order, but leaves the storage service uninitialized, so
 * a test can first damage the box file or check the failure. Tests then act through the service
 * and look at the result from three sides: the returned models, the raw list in the box and the
 * captured log. Reopening the same folder stands for a new start of the app and also begins
 * without a cached history.
 */
#include "core/services/transcription/transcription_storage_service.h"

#include "core/di/service_locator.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/services/transcription/error_recovery_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_json.h"
#include "platform/boxstore/box_store.h"

#include "support/box_file_tamper.h"
#include "support/log_capture.h"

#include "clock_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace transcription;
using std::chrono::seconds;

// The key of the common box, under which the history box is expected to open as well. The
// another_key case below depends on using different bytes.
const BoxCipher kCommonCipher(QByteArray(32, '\x07'));
// A file is private to its owner when its permissions masked with this give 0.
constexpr QFile::Permissions kGroupOrOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QString historyKey() {
    return QLatin1String(TranscriptionStorageService::kHistoryKey);
}

QString boxName() {
    return QLatin1String(TranscriptionStorageService::kBoxName);
}

// A real sealed history box beside a common box in a temporary folder, as start-up leaves them.
class TranscriptionStore : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body. initialize() is left to each
    // test, because some need the service or the box file in its earlier state.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        openStore();
    }

    void openStore() {
        // The old service goes first, since it was built from the store and the locator that are
        // replaced next.
        m_service.reset();
        m_locator = std::make_unique<ServiceLocator>();
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.path());
        // The adapters are registered before a box is opened, because a stored list can hold
        // adapter records, as the mixed-list test does.
        BoxRegistrar::registerAdapters(*m_store);
        m_store->registerAdapter(std::make_shared<DurationAdapter>());
        const auto common = m_store->openBox(QStringLiteral("prod"), kCommonCipher);
        // The service receives only the locator, so the common box has to be registered there
        // before initialize() runs.
        m_locator->registerLazySingleton<Box>([common] { return common; });
        m_recovery = std::make_shared<ErrorRecoveryService>(*m_store, m_clock);
        m_service = std::make_unique<TranscriptionStorageService>(m_recovery, *m_store, *m_locator, m_clock);
    }

    // The task yields an exception pointer, which is null on success. ASSERT leaves only this
    // helper, so a test goes on after a failure here.
    void initialize() { ASSERT_FALSE(finishOnClock(m_clock, m_service->initialize())); }

    // Closes everything and opens the same folder anew, as the next start of the app does.
    void restart() {
        // The old store closes its files before a new one opens the same folder. The clock is not
        // reset, so time continues across the restart.
        m_store->closeAll();
        openStore();
        initialize();
    }

    // The box belongs to the current store, so a reference must not be kept across restart() or
    // openStore().
    Box& historyBox() { return *m_store->box(boxName()); }

    // Reads the box directly, past the service's cache and sorting. A null value, as after a
    // clear, counts as an empty list.
    BoxValue::List stored() {
        const BoxValue value = historyBox().get(historyKey());
        return value.isNull() ? BoxValue::List() : value.toList();
    }

    // Writes behind the service's back, so a history that is already cached stays as it was.
    void storeRaw(const BoxValue::List& elements) {
        historyBox().put(historyKey(), BoxValue::fromList(elements));
    }

    // A failed load is reported and then gives an empty list, so a comparison that follows may
    // fail as a consequence.
    QList<TranscriptionModel> history() {
        TaskOutcome<QList<TranscriptionModel>> outcome =
            finishOnClock(m_clock, m_service->getTranscriptionHistory());
        EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
        return outcome.value.value_or(QList<TranscriptionModel>());
    }

    // Returns null on success, which is why tests wrap it in ASSERT_FALSE.
    std::exception_ptr save(const TranscriptionModel& transcription) {
        return finishOnClock(m_clock, m_service->saveTranscription(transcription));
    }

    TaskOutcome<bool> remove(const QString& id) {
        return finishOnClock(m_clock, m_service->deleteTranscription(id));
    }

    QStringList ids(const QList<TranscriptionModel>& transcriptions) {
        QStringList found;
        for (const TranscriptionModel& transcription : transcriptions) {
            found.append(transcription.id);
        }
        return found;
    }

    // Gives the ids in stored order. An element without a readable id becomes "?", so the others
    // keep their positions.
    QStringList storedIds() {
        QStringList found;
        for (const BoxValue& element : stored()) {
            found.append(TranscriptionStorageService::storedIdOf(element).value_or(QStringLiteral("?")));
        }
        return found;
    }

    // Minute 0 is 2024-05-01 10:20:00 UTC. Times are whole minutes and the duration is whole
    // milliseconds, so a record comes back from the compact form unchanged. The cast to qint64 is
    // needed because 10080 minutes are 604800000000 microseconds, far beyond an int.
    TranscriptionModel record(const QString& id, int minute, const QString& text = QStringLiteral("hello")) {
        return TranscriptionModel{.id = id,
                                  .text = text,
                                  .createdAt = Timestamp::fromMicrosecondsSinceEpoch(
                                      1'714'558'800'000'000 + qint64(minute) * 60'000'000),
                                  .recordingDuration = std::chrono::milliseconds(4500),
                                  .textLength = text.size(),
                                  .audioFilePath = QStringLiteral("/recordings/%1.wav").arg(id),
                                  .retranscriptionCount = 0,
                                  .lastRetranscriptionAt = std::nullopt};
    }

    // The log covers the whole test, including the time before a restart, so the counts are totals
    // and not only what the last call wrote.
    QStringList lines(const QString& part) const { return m_log.lines().filter(part); }

    // Members are destroyed from last to first: the service goes before the store it uses, the
    // store before its folder is removed, and the log capture last.
    LogCapture m_log;
    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::unique_ptr<ServiceLocator> m_locator;
    std::unique_ptr<BoxStore> m_store;
    std::shared_ptr<ErrorRecoveryService> m_recovery;
    std::unique_ptr<TranscriptionStorageService> m_service;
};

TEST_F(TranscriptionStore, IsSealedWithTheCommonBoxsKey) {
    initialize();
    EXPECT_TRUE(m_service->isReady());
    EXPECT_TRUE(historyBox().isEncrypted());
    ASSERT_FALSE(save(record(QStringLiteral("a"), 1, QStringLiteral("secret words"))));
    // Closing the boxes first means that the file is read when the store has finished with it.
    m_store->closeAll();
    QFile file(m_store->boxPath(boxName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QStringLiteral("secret words").toUtf8()));
}

TEST_F(TranscriptionStore, AnEmptyLoadIsCachedForTenMinutes) {
    initialize();
    EXPECT_TRUE(history().isEmpty());
    storeRaw(
        {BoxValue::fromBytes(TranscriptionStorageService::transcriptionToOptimizedBinary(record("a", 1)))});
    // Still empty although the box now holds a record: the first load cached the empty result, and
    // the raw write did not drop it.
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(lines(QStringLiteral("Returned cached history in")).size(), 1);
    // Ten minutes are 600 seconds; after them the load goes back to the box and finds the record.
    m_clock.advance(seconds(600));
    EXPECT_EQ(ids(history()), QStringList{QStringLiteral("a")});
}

TEST_F(TranscriptionStore, ANewRecordGoesToTheFrontAndAKnownOneIsReplacedInPlace) {
    initialize();
    const QString mixed = QStringLiteral("会议记录 \U0001F3A4 ok");
    ASSERT_FALSE(save(record(QStringLiteral("a"), 1)));
    ASSERT_FALSE(save(record(QStringLiteral("b"), 2, mixed)));
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // The id is already known, so the record keeps index 1 although it was saved last; only its
    // content changes.
    ASSERT_FALSE(save(record(QStringLiteral("a"), 1, QStringLiteral("changed"))));
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(stored().at(1).type(), BoxValue::Type::bytes);
    const QList<TranscriptionModel> loaded = history();
    ASSERT_EQ(ids(loaded), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(loaded.at(0).text, mixed);
    EXPECT_EQ(loaded.at(1).text, QStringLiteral("changed"));
    EXPECT_EQ(lines(QStringLiteral("Updated existing transcription: a")).size(), 1);
}

TEST_F(TranscriptionStore, ASaveDropsTheCacheAndAClearEmptiesTheHistory) {
    initialize();
    ASSERT_FALSE(save(record(QStringLiteral("a"), 1)));
    const QList<TranscriptionModel> first = history();
    ASSERT_FALSE(save(record(QStringLiteral("b"), 2)));
    // Shows that the save dropped the cached list, which held only "a". The list returned earlier
    // is a value of its own and does not change.
    EXPECT_EQ(ids(history()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(ids(first), QStringList{QStringLiteral("a")});
    ASSERT_FALSE(finishOnClock(m_clock, m_service->clearHistory()));
    EXPECT_TRUE(history().isEmpty());
    // A clear removes the key itself and does not leave an empty list behind.
    EXPECT_FALSE(historyBox().containsKey(historyKey()));
}

TEST_F(TranscriptionStore, AMixedListLoadsNewestFirstAndSkipsWhatDoesNotRead) {
    initialize();
    const TranscriptionModel binary = record(QStringLiteral("binary"), 1);
    const TranscriptionModel json = record(QStringLiteral("json"), 3);
    // The creation time is in milliseconds and equals minute 2, so this element belongs between
    // the binary record of minute 1 and the JSON one of minute 3.
    const BoxValue::Map compact{{QStringLiteral("id"), BoxValue::fromText(QStringLiteral("compact"))},
                                {QStringLiteral("text"), BoxValue::fromText(QStringLiteral("c"))},
                                {QStringLiteral("createdAt"), BoxValue::fromInt(1'714'558'920'000)},
                                {QStringLiteral("recordingDuration"), BoxValue::fromInt(1000)},
                                {QStringLiteral("textLength"), BoxValue::fromInt(1)}};
    // The full record has 28 + 2 * (3 + 5 + 19) = 82 bytes, and its path starts at byte 44.
    // Cutting at 50 leaves three of the 19 path units.
    const QByteArray cut =
        TranscriptionStorageService::transcriptionToOptimizedBinary(record("cut", 4)).left(50);
    // The stored order is binary, number, JSON, compact map, cut record, adapter record. Indexes
    // 1, 4 and 5 are the ones that must be skipped; the adapter record would otherwise come first,
    // being the newest.
    storeRaw({BoxValue::fromBytes(TranscriptionStorageService::transcriptionToOptimizedBinary(binary)),
              BoxValue::fromInt(7), boxValueFromJson(json.toJson()), BoxValue::fromMap(compact),
              BoxValue::fromBytes(cut), BoxValue::fromRecord(record(QStringLiteral("adapter"), 5))});
    // Reopening makes the load decode the elements from the file instead of using the values just
    // put into the box.
    restart();
    const QList<TranscriptionModel> loaded = history();
    EXPECT_EQ(ids(loaded),
              (QStringList{QStringLiteral("json"), QStringLiteral("compact"), QStringLiteral("binary")}));
    EXPECT_EQ(loaded.at(0), json);
    const QStringList skipped = lines(QStringLiteral("Skipping corrupted transcription at index"));
    ASSERT_EQ(skipped.size(), 3);
    // The logged index is the position in the stored list and not the one in the sorted result.
    EXPECT_TRUE(skipped.at(0).contains(QStringLiteral("index 1:")));
    EXPECT_TRUE(skipped.at(1).contains(QStringLiteral("index 4:")));
    EXPECT_TRUE(skipped.at(2).contains(QStringLiteral("index 5:")));
    // Loading only skips the unreadable elements; all six remain in the box.
    EXPECT_EQ(stored().size(), 6);
}

TEST_F(TranscriptionStore, ADeleteRemovesOnlyTheMatchingElementsAndKeepsTheRestAsStored) {
    initialize();
    const BoxValue json = boxValueFromJson(record(QStringLiteral("json"), 3).toJson());
    storeRaw(
        {BoxValue::fromBytes(TranscriptionStorageService::transcriptionToOptimizedBinary(record("a", 1))),
         BoxValue::fromInt(7), json,
         BoxValue::fromBytes(TranscriptionStorageService::transcriptionToOptimizedBinary(record("b", 2)))});
    // Fills the cache before the deletes, so the last load also shows that a successful delete
    // drops it.
    const QList<TranscriptionModel> before = history();
    const TaskOutcome<bool> unknown = remove(QStringLiteral("nobody"));
    // The value is optional, and an empty optional does not equal false, so a task without a
    // result fails here too.
    EXPECT_EQ(unknown.value, false);
    EXPECT_EQ(stored().size(), 4);

    const TaskOutcome<bool> known = remove(QStringLiteral("a"));
    EXPECT_EQ(known.value, true);
    const BoxValue::List after = stored();
    ASSERT_EQ(after.size(), 3);
    // The number cannot be read as a transcription, yet it survives: a delete takes out the
    // elements with the given id and leaves the others in their stored form and order.
    EXPECT_EQ(after.at(0).toInt(), 7);
    EXPECT_EQ(boxValueToJson(after.at(1)), boxValueToJson(json));
    EXPECT_EQ(after.at(2).type(), BoxValue::Type::bytes);
    EXPECT_EQ(ids(history()), (QStringList{QStringLiteral("json"), QStringLiteral("b")}));
    EXPECT_EQ(ids(before), (QStringList{QStringLiteral("json"), QStringLiteral("b"), QStringLiteral("a")}));
}

// The fixture has opened the store but nobody has called initialize(). Waiting would not help
// against a wrong state, so the log must show the first of the four possible attempts and no
// second.
TEST_F(TranscriptionStore, ASaveBeforeInitializeFailsAsAStateErrorAndIsNotRetried) {
    const std::exception_ptr failure = save(record(QStringLiteral("a"), 1));
    EXPECT_THROW(std::rethrow_exception(failure), StorageException);
    EXPECT_EQ(exceptionText(failure),
              QStringLiteral(
                  "StorageException: Failed to save transcription: Bad state: TranscriptionStorageService "
                  "is not initialized. Call initialize() first."));
    EXPECT_EQ(lines(QStringLiteral("(attempt 1/4)")).size(), 1);
    EXPECT_EQ(lines(QStringLiteral("(attempt 2/4)")).size(), 0);
    EXPECT_FALSE(m_service->isReady());
}

TEST_F(TranscriptionStore, ASaveOverAnUnreadableHistorySetsItAsideAndStartsANewOne) {
    initialize();
    ASSERT_FALSE(save(record(QStringLiteral("a"), 1)));
    m_store->closeAll();
    // The box has to be closed while its file is changed from outside. The key in the statement
    // must equal kHistoryKey, or the update matches no row and the history stays readable.
    tamperWithBoxFile(m_store->boxPath(boxName()),
                      "UPDATE entries SET value = x'00ff' WHERE key = 'transcription_history'");
    // openStore() and initialize() are called separately because the boxes are already closed,
    // which restart() would do first.
    openStore();
    initialize();
    const TaskOutcome<QList<TranscriptionModel>> load =
        finishOnClock(m_clock, m_service->getTranscriptionHistory());
    // The box itself opens, since only one entry is damaged; the error appears when the history is
    // loaded.
    EXPECT_THROW(std::rethrow_exception(load.error), DatabaseCorruptionException);

    ASSERT_FALSE(save(record(QStringLiteral("b"), 2)));
    // Only the new record is listed. The old value was not merged or overwritten but moved aside
    // under a record of its original key.
    EXPECT_EQ(ids(history()), QStringList{QStringLiteral("b")});
    const QList<Box::SetAsideValue> aside = historyBox().setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.first().originalKey, historyKey());
    EXPECT_EQ(lines(QStringLiteral("it was kept aside in the box")).size(), 1);
}

struct DamagedBoxCase {
    const char* name;
    // Leaves the box file at `path` in a state that does not open under the common key.
    std::function<void(BoxStore& store, const QString& path)> damage;
};

void PrintTo(const DamagedBoxCase& damaged, std::ostream* out) {
    *out << damaged.name;
}

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class DamagedHistoryBox : public TranscriptionStore, public ::testing::WithParamInterface<DamagedBoxCase> {};

TEST_P(DamagedHistoryBox, IsCopiedToBackupsAndSetAsideAndAFreshBoxOpens) {
    const QString path = m_store->boxPath(boxName());
    // The damage is done before initialize(), so the service meets the unreadable file on its
    // first open. The bytes are read afterwards, as the reference for both copies.
    GetParam().damage(*m_store, path);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = original.readAll();
    original.close();

    initialize();
    EXPECT_TRUE(m_service->isReady());
    EXPECT_TRUE(history().isEmpty());
    ASSERT_FALSE(save(record(QStringLiteral("new"), 1)));

    const QDir backups(QDir(m_dir.path()).filePath(QStringLiteral("backups")));
    const QStringList copies =
        backups.entryList({QStringLiteral("transcriptions_key_backup_*.box")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The name carries the clock's time in milliseconds. This comparison holds because the fake
    // clock still shows the millisecond of the backup.
    EXPECT_EQ(copies.first(), QStringLiteral("transcriptions_key_backup_%1.box")
                                  .arg(m_clock.now().microsecondsSinceEpoch() / 1000));
    QFile copy(backups.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), oldBytes);
    // Both the folder and the copy must be closed to group and others.
    EXPECT_EQ(QFile::permissions(backups.path()) & kGroupOrOthers, 0);
    EXPECT_EQ(QFile::permissions(copy.fileName()) & kGroupOrOthers, 0);

    // Besides the backup, the original file stays in the store's folder under a new name, with the
    // same bytes.
    const QStringList aside =
        QDir(m_dir.path()).entryList({QStringLiteral("transcriptions_key.unreadable-*.box")});
    ASSERT_EQ(aside.size(), 1);
    QFile setAside(QDir(m_dir.path()).filePath(aside.first()));
    ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
    EXPECT_EQ(setAside.readAll(), oldBytes);
    EXPECT_EQ(lines(QStringLiteral("Initialized successfully after recovery")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedHistoryBox,
    ::testing::Values(DamagedBoxCase{"garbage",
                                     [](BoxStore&, const QString& path) {
                                         QFile file(path);
                                         // ASSERT needs a function that returns void, which this
                                         // lambda does.
                                         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                         file.write(QByteArray(8192, 'g'));
                                     }},
                      DamagedBoxCase{"another_key",
                                     [](BoxStore& store, const QString&) {
                                         // Creates a valid box under a different key. It is closed
                                         // again so that initialize() has to open the file anew
                                         // with the common key.
                                         const auto box =
                                             store.openBox(boxName(), BoxCipher(QByteArray(32, '\x09')));
                                         box->put(historyKey(), BoxValue::fromText(QStringLiteral("theirs")));
                                         store.closeBox(boxName());
                                     }}),
    [](const ::testing::TestParamInfo<DamagedBoxCase>& info) { return std::string(info.param.name); });

// Nothing has called initialize(), so the history box has no file yet. The missing backup is only
// a warning: recovery still reports true, and no empty backups folder is left.
TEST_F(TranscriptionStore, RecoveryWithoutADataFileMakesNoBackupAndSucceeds) {
    const TaskOutcome<bool> recovered = finishOnClock(
        m_clock,
        m_recovery->recoverFromDatabaseCorruption(boxName(), QDir(m_dir.path()).filePath("backups")));
    EXPECT_EQ(recovered.value, true);
    EXPECT_EQ(lines(QStringLiteral("[W]")).filter(QStringLiteral("Failed to create database backup")).size(),
              1);
    EXPECT_FALSE(QDir(m_dir.path()).exists(QStringLiteral("backups")));
}

struct FillerCase {
    const char* name;
    qint64 fillerBytes;
    // Says which outcome is expected: true for a refused save, false for one that succeeds with a
    // warning.
    bool full;
};

void PrintTo(const FillerCase& filler, std::ostream* out) {
    *out << filler.name;
}

class HistoryBoxSize : public TranscriptionStore, public ::testing::WithParamInterface<FillerCase> {};

// The box file grows by the filler and a little page overhead; 200 KiB below whole megabytes keeps the
// rounded size at the wanted number.
TEST_P(HistoryBoxSize, RefusesSavesFromNinetyFiveMegabytes) {
    initialize();
    // One record per day, saved from the newest to the oldest: r7 is from 8 May and r1 from 2 May.
    // New records go to the front, so the stored list starts with r1.
    for (int minute = 7; minute >= 1; --minute) {
        ASSERT_FALSE(save(record(QStringLiteral("r%1").arg(minute), minute * 24 * 60)));
    }
    // Stored under a key of its own, so the file grows while the history list stays the same.
    historyBox().put(QStringLiteral("filler"), BoxValue::fromBytes(QByteArray(GetParam().fillerBytes, 'f')));
    restart();
    const std::exception_ptr failure = save(record(QStringLiteral("late"), 9000));
    if (GetParam().full) {
        // Rethrown by hand because the fields of the exception are checked as well; another
        // exception type ends in the last handler and is reported with its text.
        try {
            std::rethrow_exception(failure);
        } catch (const StorageFullException& full) {
            EXPECT_EQ(full.usedMB(), 96);
            EXPECT_EQ(full.limitMB(), 100);
            // The five oldest of the seven records, oldest first; those of 7 and 8 May are left
            // out.
            EXPECT_EQ(full.oldestFiles(), (QStringList{QStringLiteral("Transcription from 2024-05-02"),
                                                       QStringLiteral("Transcription from 2024-05-03"),
                                                       QStringLiteral("Transcription from 2024-05-04"),
                                                       QStringLiteral("Transcription from 2024-05-05"),
                                                       QStringLiteral("Transcription from 2024-05-06")}));
            EXPECT_TRUE(full.cause());
        } catch (...) {
            ADD_FAILURE() << exceptionText(std::current_exception()).toStdString();
        }
        // A full box is not a passing failure, so no second attempt is made, and the history keeps
        // its seven records.
        EXPECT_EQ(lines(QStringLiteral("saveTranscription (attempt 2/4)")).size(), 0);
        EXPECT_EQ(history().size(), 7);
    } else {
        EXPECT_FALSE(failure) << exceptionText(failure).toStdString();
        EXPECT_EQ(lines(QStringLiteral("Storage usage is high: 85%")).size(), 1);
        EXPECT_EQ(history().size(), 8);
    }
}

// 96 * 1048576 - 204800 is 100458496 bytes, or about 95.8 MB, which rounds to 96. The second
// filler is about 84.8 MB and rounds to 85, which is 85% of the limit of 100.
INSTANTIATE_TEST_SUITE_P(Megabytes, HistoryBoxSize,
                         ::testing::Values(FillerCase{"at_96", 96 * 1048576LL - 200 * 1024, true},
                                           FillerCase{"at_85", 85 * 1048576LL - 200 * 1024, false}),
                         [](const ::testing::TestParamInfo<FillerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
