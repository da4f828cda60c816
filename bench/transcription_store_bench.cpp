// The transcription history on a real sealed box: saving one record into a history of 1,000 records of
// 1,000 characters, loading that history with a cold cache, and the storage report over 1,000 recordings.
// Targets: a save ≤ 50 ms, a cold load ≤ 100 ms, the report ≤ 20 ms.
#include "core/di/service_locator.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/transcription_storage_service.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Builds a history of numbered records in a temporary box and times the storage service's save and
// load on it, then times the file manager's report on a folder of recordings. The asynchronous
// calls go through `finish`, so each is timed to its end. The history's owner opens the box and
// the service in its constructor and can reopen both between iterations.
constexpr int kRecords = 1000;
constexpr qsizetype kTextLength = 1000;

// The number alone fixes the record: its id, its text and its time, one second later for each
// number, so a higher number is a newer record.
TranscriptionModel benchRecord(int number) {
    const QString marker = QStringLiteral("spoken words of recording %1, ").arg(number);
    // Repeats the marker once more than fits and cuts it. For record 7 the marker has 29
    // characters: 1,000 / 29 + 1 = 35 repeats give 1,015, cut to 1,000.
    const QString text = marker.repeated(kTextLength / marker.size() + 1).left(kTextLength);
    return TranscriptionModel{
        .id = QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')),
        .text = text,
        .createdAt =
            Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + qint64(number) * 1'000'000),
        .recordingDuration = std::chrono::seconds(30),
        .textLength = text.size(),
        .audioFilePath = QStringLiteral("/recordings/%1.wav").arg(1'700'000'000'000LL + number),
        .retranscriptionCount = 0,
        .lastRetranscriptionAt = std::nullopt};
}

template <typename T>
T finish(QCoro::Task<T> task) {
    // Blocks the caller but keeps the event loop running, which the task may need in order to end.
    return QCoro::waitFor(std::move(task));
}

// A history of 1,000 records in a sealed box beside the common box, as start-up leaves it.
class BenchHistory {
public:
    BenchHistory() {
        m_store.init(m_dir.path());
        const auto common = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x2c')));
        // Registered before `open()`, since the service is handed this locator. The lambda holds
        // its own share of the box.
        m_locator.registerLazySingleton<Box>([common] { return common; });
        open();
        BoxValue::List elements;
        // Counts down so that the newest record stands first in the list.
        for (int number = kRecords; number >= 1; --number) {
            elements.append(BoxValue::fromBytes(
                TranscriptionStorageService::transcriptionToOptimizedBinary(benchRecord(number))));
        }
        // Puts the whole history under the service's own box name and key in one write instead of
        // 1,000 saves.
        m_store.box(QLatin1String(TranscriptionStorageService::kBoxName))
            ->put(QLatin1String(TranscriptionStorageService::kHistoryKey), BoxValue::fromList(elements));
    }

    // Closes the box and opens it anew: neither the service nor the box holds the history in memory then.
    void reopen() {
        // The assignment in `open()` builds the new service before it destroys the old one, so the
        // old one must have finished with the box by then.
        finish(m_service->dispose());
        open();
    }

    TranscriptionStorageService& service() { return *m_service; }

private:
    void open() {
        m_service =
            std::make_unique<TranscriptionStorageService>(m_recovery, m_store, m_locator, Clock::system());
        finish(m_service->initialize());
    }

    // The order of the members matters: the service comes last and so is destroyed first, while
    // the objects it was given still exist, and the folder is removed last. The recovery service's
    // initialiser needs the store above it.
    QTemporaryDir m_dir;
    BoxStore m_store;
    ServiceLocator m_locator;
    std::shared_ptr<ErrorRecoveryService> m_recovery =
        std::make_shared<ErrorRecoveryService>(m_store, Clock::system());
    std::unique_ptr<TranscriptionStorageService> m_service;
};

void BM_SaveOneNewRecord(benchmark::State& state) {
    BenchHistory history;
    int number = kRecords;
    for (auto _ : state) {
        // The first record saved is number 1,001, so no save meets an id that is already in the
        // history.
        finish(history.service().saveTranscription(benchRecord(++number)));
    }
}
BENCHMARK(BM_SaveOneNewRecord)->Unit(benchmark::kMillisecond);

void BM_LoadHistoryWithColdCache(benchmark::State& state) {
    BenchHistory history;
    for (auto _ : state) {
        // Reopening is only preparation and stays out of the measured time.
        state.PauseTiming();
        history.reopen();
        state.ResumeTiming();
        const QList<TranscriptionModel> loaded = finish(history.service().getTranscriptionHistory());
        // A load that lost records would look fast, so a wrong count ends the benchmark instead of
        // giving a figure.
        if (loaded.size() != kRecords) {
            throw std::logic_error("the history did not load whole");
        }
    }
}
BENCHMARK(BM_LoadHistoryWithColdCache)->Unit(benchmark::kMillisecond);

void BM_StorageInfoOverAThousandRecordings(benchmark::State& state) {
    QTemporaryDir dir;
    const QString recordings = QDir(dir.path()).filePath(QStringLiteral("recordings"));
    QDir().mkpath(recordings);
    for (int number = 0; number < kRecords; ++number) {
        QFile file(QDir(recordings).filePath(QStringLiteral("%1.wav").arg(1'700'000'000'000LL + number)));
        file.open(QIODevice::WriteOnly);
        // Sets the length without writing any content; together the files report 1,000 × 320,044 =
        // 320,044,000 bytes.
        file.resize(320'044);
    }
    const AudioFileManager manager(dir.path(), Clock::system());
    for (auto _ : state) {
        // Uses the result, so that the compiler cannot drop the call being timed.
        benchmark::DoNotOptimize(manager.getStorageInfo().totalFiles);
    }
}
BENCHMARK(BM_StorageInfoOverAThousandRecordings)->Unit(benchmark::kMillisecond);

}  // namespace
