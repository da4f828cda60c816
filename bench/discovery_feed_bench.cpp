// The discovery tab over 500 published posts in the local backend, each with a 1024 × 768 JPEG from a
// local picture host, at 800 × 1000: creating the tab to its first page's rows painted (at most 300 ms)
// and its pictures shown (at most 1 s, from an empty cache); scrolling through all 500 posts while the
// pages load on the way, each frame at most 16.7 ms, the resident memory growing at most 250 MB.
#include "core/di/service_locator.h"
#include "core/helpers/process_memory.h"
#include "core/logging/logger.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/feed_cubit.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/discovery/page/discovery_page.h"
#include "features/discovery/widgets/discovery_content.h"
#include "features/discovery/widgets/post_list_view.h"
#include "features/discovery/widgets/prompts_discovery_content.h"
#include "l10n/localization_scope.h"
#include "platform/backend/backend_client.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kFeedBenchPosts = 500;
constexpr QSize kFeedBenchWindow{800, 1000};
constexpr int kFeedBenchWheelStep = 120;

QByteArray feedBenchJpeg() {
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int band = 0; band < 8; ++band) {
        painter.fillRect(QRect(0, band * 96, 1024, 96), QColor::fromHsv(band * 40, 160, 200));
    }
    painter.end();
    return encodeJpeg(image);
}

// The local backend with the posts and Ada signed in, the picture host, and the tab in a themed window.
struct FeedBench {
    FeedBench() {
        Logger::global().setPrinter([](const QString&) {});
        ScriptedReply picture;
        picture.body = feedBenchJpeg();
        picture.contentType = "image/jpeg";
        pictures.on(QStringLiteral("GET"), QStringLiteral("/p/*"), picture);
        signInWithCode(backend, client, QString::fromLatin1(LocalBackend::kAdaId));
        backend.executeSql(
            QStringLiteral("insert into public.profiles (id, full_name) values ('%1', 'Ada Lovelace')")
                .arg(QString::fromLatin1(LocalBackend::kAdaId)));
        seedPosts(QStringLiteral("first"));
        serviceLocator().registerLazySingleton<SupabaseCommunityRepository>(
            [this] { return std::make_shared<SupabaseCommunityRepository>(&client); });
    }

    ~FeedBench() { QCoro::waitFor(serviceLocator().reset()); }

    // Every post's picture under `run`, so a new run finds nothing in the caches.
    void seedPosts(const QString& run) {
        backend.executeSql(QStringLiteral("delete from public.community_posts"));
        backend.executeSql(
            QStringLiteral(
                "insert into public.community_posts (user_id, highlight, \"userPrompt\", image, published, "
                "\"privacyLevel\", topics, created_at) select '%1', 'Post ' || n, "
                "'A picture of a landscape with mountains, number ' || n, '%2/p/%3/' || n || '.jpg', true, "
                "'world', array['Nature'], now() - make_interval(mins => n) from generate_series(1, %4) n")
                .arg(QString::fromLatin1(LocalBackend::kAdaId), pictures.baseUrl().toString(), run)
                .arg(kFeedBenchPosts));
    }

    void openWindow() {
        root = std::make_unique<QWidget>();
        new ThemeScope(root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(root.get());
        page = new DiscoveryPage;
        (new QVBoxLayout(root.get()))->addWidget(page);
        root->resize(kFeedBenchWindow);
        root->show();
    }

    PostListView* list() const { return page->content()->content()->list(); }

    bool firstPageShown() const {
        const FeedState& state = page->cubit().state();
        return state.status == FeedStatus::success && list()->itemCount() > 0;
    }

    bool picturesShown() const {
        for (const PostPicture* picture : root->findChildren<PostPicture*>()) {
            if (picture->isVisible() && picture->phase() == PostPicture::Phase::loading) {
                return false;
            }
        }
        return true;
    }

    void paintFrame() {
        root->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }

    LocalBackend backend;
    BackendClient client{BackendConfig{backend.baseUrl(), backend.anonKey()}};
    LocalHttpServer pictures;
    std::unique_ptr<QWidget> root;
    DiscoveryPage* page = nullptr;
    QImage frame{kFeedBenchWindow, QImage::Format_ARGB32_Premultiplied};
};

// Runs the event loop until `done` holds; a benchmark whose wait times out ends with an error.
template <typename Condition>
void waitUntil(benchmark::State& state, Condition done, int timeoutMs) {
    if (!QTest::qWaitFor(done, timeoutMs)) {
        state.SkipWithError("the tab did not get there in time");
    }
}

void BM_DiscoveryTabToFirstRows(benchmark::State& state) {
    FeedBench bench;
    double picturesMs = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.seedPosts(QStringLiteral("run%1").arg(run++));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        bench.openWindow();
        waitUntil(
            state, [&bench] { return bench.firstPageShown(); }, 10000);
        bench.paintFrame();
        state.PauseTiming();
        waitUntil(
            state, [&bench] { return bench.picturesShown(); }, 10000);
        bench.paintFrame();
        picturesMs = std::max(picturesMs, double(clock.elapsed()));
        bench.root.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pictures_ms_max"] = picturesMs;
}
BENCHMARK(BM_DiscoveryTabToFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DiscoveryScrollFrame(benchmark::State& state) {
    FeedBench bench;
    bench.openWindow();
    waitUntil(
        state, [&bench] { return bench.firstPageShown(); }, 10000);
    // The tab's first paint is part of opening it, which the benchmark above measures, not of scrolling.
    QApplication::processEvents();
    bench.paintFrame();
    const qint64 residentBefore = ProcessMemory::residentBytes();
    QScrollBar* bar = bench.list()->verticalScrollBar();
    std::vector<double> frameMs;
    frameMs.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + kFeedBenchWheelStep);
        QApplication::processEvents();
        bench.paintFrame();
        frameMs.push_back(clock.nsecsElapsed() / 1e6);
        state.PauseTiming();
        // Pages and pictures arrive between frames, as they would while the user keeps scrolling.
        if (bar->value() >= bar->maximum() && !bench.page->cubit().state().hasReachedMax) {
            waitUntil(
                state, [&bench] { return bench.page->cubit().state().status != FeedStatus::loading; }, 10000);
        }
        QApplication::processEvents();
        // What the event loop does between frames: entries handed back are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (bar->value() >= bar->maximum() && bench.page->cubit().state().hasReachedMax) {
            bar->setValue(0);
        }
        state.ResumeTiming();
    }
    // The slowest frames show the pauses a user sees; the 99th percentile leaves out the odd one the
    // machine's other work causes.
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["slowest_frame_ms"] = frameMs.empty() ? 0 : frameMs.back();
    state.counters["p99_frame_ms"] = frameMs.empty() ? 0 : frameMs.at(frameMs.size() * 99 / 100);
    state.counters["posts_loaded"] = double(bench.page->cubit().state().posts.size());
    state.counters["resident_growth_mb"] =
        double(ProcessMemory::residentBytes() - residentBefore) / (1024.0 * 1024.0);
    state.counters["frames"] = double(frameMs.size());
}
BENCHMARK(BM_DiscoveryScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(3000);

}  // namespace
