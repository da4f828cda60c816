// Speed of the voice overlay's drawing on a 1920x1080 display: one frame while the glow animates, with
// the blurred glow already made (a 60 Hz frame has 16 ms; the overlay may take a quarter of it), and
// the blurred glow of a new colour, made once a show.

#include "host/dictation/gradient_background_view.h"
#include "host/dictation/voice_overlay_view.h"
#include "host/dictation/voice_overlay_view_model.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void overlayFrameWhileTheGlowAnimates(benchmark::State& state) {
    VoiceOverlayViewModel viewModel;
    viewModel.setTranscribedText(
        QStringLiteral("What the user has said so far, shown in the bubble above the prompt"));
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    view.show();
    viewModel.updateAudioLevel(6);
    QCoreApplication::processEvents();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    view.render(&frame);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(overlayFrameWhileTheGlowAnimates)->Unit(benchmark::kMillisecond);

void glowImageForANewColour(benchmark::State& state) {
    int colour = 0;
    for (auto _ : state) {
        const QColor& next = GradientBackgroundView::colors()[std::size_t(colour++ % 6)];
        benchmark::DoNotOptimize(
            GradientBackgroundView::renderGlow(next, 1920, GradientBackgroundView::kImageHeight).constBits());
    }
}
BENCHMARK(glowImageForANewColour)->Unit(benchmark::kMillisecond);

}  // namespace
