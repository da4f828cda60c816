// A shortcut sheet's picker showing a freshly picked 6000 × 4000 JPEG photograph in an 800-wide window on
// the offscreen platform. Reports the time until the picture shows and the longest pause of the UI thread
// meanwhile (the picker's own work and every round of events it causes); the goal is at most 16 ms.

#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/picked_image_content.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// Smooth colours under a fine grain, as a photograph's sensor noise.
QString writePhotograph(const QTemporaryDir& dir) {
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPhotoWidth; ++x) {
            const int grain = int(random.bounded(16u));
            line[x] = qRgb((x * 255 / kPhotoWidth + grain) & 255, (y * 255 / kPhotoHeight + grain) & 255,
                           grain * 3);
        }
    }
    const QString path = dir.filePath(QStringLiteral("photograph.jpg"));
    image.save(path, "JPEG", 92);
    return path;
}

void BM_PickerShowsAPickedPhotograph(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writePhotograph(dir);
    AttachmentModel picked = AttachmentModel::fromFile(QStringLiteral("photograph.jpg"), path,
                                                       QFileInfo(path).size(), QStringLiteral("image/jpeg"));
    QWidget window;
    new ThemeScope(&window, ZunoTheme::darkThemeData());
    new LocalizationScope(&window);
    auto* column = new QVBoxLayout(&window);
    ImagePickerWidget::Options options;
    options.label = &AppLocalizations::imageOfAPerson;
    options.hint = &AppLocalizations::clearSubjectHint;
    options.isRequired = true;
    auto* picker = new ImagePickerWidget(std::move(options), &window);
    column->addWidget(picker);
    column->addStretch();
    window.resize(800, 1000);
    window.show();
    QApplication::processEvents();

    qint64 longestPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PickedImageContent::clearCache();
        picker->render(std::nullopt, false);
        QApplication::processEvents();
        // A new record each round, as a new pick brings.
        picked.id = QString::number(state.iterations());
        state.ResumeTiming();

        QElapsedTimer pause;
        pause.start();
        picker->render(picked, false);
        longestPause = std::max(longestPause, pause.nsecsElapsed());
        while (picker->content() == nullptr ||
               picker->content()->shown() != PickedImageContent::Shown::picture) {
            pause.restart();
            QApplication::processEvents();
            longestPause = std::max(longestPause, pause.nsecsElapsed());
            QThread::usleep(200);
        }
        // The frame that shows the picture.
        pause.restart();
        window.repaint();
        longestPause = std::max(longestPause, pause.nsecsElapsed());
    }
    state.counters["longest_ui_pause_ms"] = double(longestPause) / 1e6;
}
BENCHMARK(BM_PickerShowsAPickedPhotograph)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
