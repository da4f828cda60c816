// Speed of turning attachments into prompt text.

#include "core/services/file_parser/file_parser.h"

#include "support/office_files.h"

#include <benchmark/benchmark.h>

// --- Spreadsheet text: a workbook of 500,000 cells through the document parser, which reads every row
// to count them while it shows the first hundred. Target: at least 1 M cells/s.
namespace {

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

}  // namespace
