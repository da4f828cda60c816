// Speed of preparing attachments and of turning them into prompt text.

#include "core/logging/logger.h"
#include "core/services/file_parser/file_parser.h"
#include "data/services/attachment_processing_service.h"
#include "data/services/attachment_validation_service.h"

#include "support/office_files.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// --- Spreadsheet text: a workbook of 500,000 cells through the document parser, which reads every row
// to count them while it shows the first hundred. Target: at least 1 M cells/s.
constexpr int kXlsxBenchRows = 50'000;
constexpr int kXlsxBenchColumns = 10;

// Alternating columns of text (each cell its own shared string) and numbers.
QByteArray xlsxOfHalfAMillionCells() {
    QList<QStringList> rows;
    rows.reserve(kXlsxBenchRows);
    for (int row = 0; row < kXlsxBenchRows; ++row) {
        QStringList cells;
        for (int column = 0; column < kXlsxBenchColumns; ++column) {
            cells.append(column % 2 == 0 ? QStringLiteral("item %1-%2").arg(row).arg(column)
                                         : QString::number(row * kXlsxBenchColumns + column));
        }
        rows.append(cells);
    }
    return OfficeFiles::xlsx({{QStringLiteral("Inventory"), rows}});
}

void BM_XlsxTextOfHalfAMillionCells(benchmark::State& state) {
    const QByteArray workbook = xlsxOfHalfAMillionCells();
    const QString path = QStringLiteral("inventory.xlsx");
    const QString mimeType =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    for (auto _ : state) {
        const FileParseResult result = FileParser::parse(workbook, path, mimeType);
        if (!result.success) {
            state.SkipWithError(result.content.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(result.content.constData());
    }
    state.counters["cells"] = benchmark::Counter(
        double(state.iterations()) * kXlsxBenchRows * kXlsxBenchColumns, benchmark::Counter::kIsRate);
    state.counters["workbook_bytes"] = double(workbook.size());
}
BENCHMARK(BM_XlsxTextOfHalfAMillionCells)->Unit(benchmark::kMillisecond);

// --- Preparing a 50 MB PDF for sending (batch checks, the whole file read and put inline as base64)
// while a 1 ms timer on the UI thread records the longest pause between its ticks. The reading and
// encoding run on a worker, so no pause may exceed 16 ms (counter max_ui_gap_ms).
constexpr qint64 kBenchPdfBytes = 50'000'000;
constexpr int kBenchSettleMs = 30;

// A PDF-looking file of kBenchPdfBytes in `dir`.
AttachmentModel benchLargePdf(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray head("%PDF-1.7\n");
    file.write(head);
    const QByteArray block(1 << 20, 'q');
    for (qint64 written = head.size(); written < kBenchPdfBytes;) {
        const qint64 chunk = std::min<qint64>(block.size(), kBenchPdfBytes - written);
        file.write(block.constData(), chunk);
        written += chunk;
    }
    file.close();
    return AttachmentModel::fromFile(QStringLiteral("large.pdf"), path, kBenchPdfBytes,
                                     QStringLiteral("application/pdf"));
}

void BM_ProcessAttachmentsLargePdfUiGaps(benchmark::State& state) {
    Logger::global().setPrinter([](const QString&) {});
    QTemporaryDir dir;
    const QList<AttachmentModel> attachments{benchLargePdf(dir)};
    const AttachmentProcessingService service(std::make_shared<AttachmentValidationService>(),
                                              AttachmentNetworkService(),
                                              ImageAttachmentService(dir.filePath(QStringLiteral("kept"))));
    qint64 worstGapNs = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        std::optional<qint64> lastTickNs;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = elapsed.nsecsElapsed();
            if (lastTickNs) {
                worstGapNs = std::max(worstGapNs, now - *lastTickNs);
                lastTickNs = now;
            }
        });
        elapsed.start();
        ticker.start();
        // The ticker settles first; the pauses count from the call on, its synchronous start included.
        QEventLoop settling;
        QTimer::singleShot(kBenchSettleMs, &settling, &QEventLoop::quit);
        settling.exec();
        QEventLoop loop;
        bool done = false;
        bool succeeded = false;
        lastTickNs = elapsed.nsecsElapsed();
        const auto prepareOnce = [&]() -> QCoro::Task<> {
            {
                const AttachmentProcessingResult<QList<AttachmentModel>> result =
                    co_await service.processAttachments(attachments);
                succeeded = result.isSuccess() && result.data()->first().hasBase64Data();
            }
            done = true;
            loop.quit();
        };
        auto running = prepareOnce();
        if (!done) {
            loop.exec();
        }
        ticker.stop();
        if (!succeeded) {
            state.SkipWithError("the preparation failed");
            break;
        }
    }
    state.counters["max_ui_gap_ms"] = double(worstGapNs) / 1e6;
    state.SetBytesProcessed(state.iterations() * kBenchPdfBytes);
}
BENCHMARK(BM_ProcessAttachmentsLargePdfUiGaps)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
