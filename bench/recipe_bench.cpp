// The longest pause of the UI thread while a recipe run with two 8 MB photos is prepared and sent: the
// attachment files, their Base64 and the request body, until the local gateway double has answered (it
// runs on threads of its own). A ticker on the UI thread fires every millisecond; the longest gap between
// two of its ticks is the pause. Signed out, so nothing is uploaded.

#include "features/home/widgets/recipe/logic/recipe_cubit.h"

#include "data/services/open_router_service.h"
#include "platform/time/clock.h"

#include "app/data/gateway_test_support.h"
#include "support/local_gateway.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr qsizetype kPhotoBytes = 8 * 1024 * 1024;

// Photo files do not compress: random bytes stand for them.
QByteArray photoBytes(quint32 seed) {
    QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

Recipe twoPhotoRecipe() {
    const auto photo = [](const QString& id, quint32 seed) {
        return IngredientPart{.ingredient = Ingredient{.id = id,
                                                       .label = QStringLiteral("photo ") + id,
                                                       .type = IngredientType::image,
                                                       .value = photoBytes(seed),
                                                       .placeholder = {}}};
    };
    return Recipe{.id = QStringLiteral("bench"),
                  .parts = {TextPart{.text = QStringLiteral("My ")}, photo(QStringLiteral("a"), 1),
                            TextPart{.text = QStringLiteral(" meets ")}, photo(QStringLiteral("b"), 2)}};
}

void recipeRunUiPause(benchmark::State& state) {
    LocalGateway gateway;
    gateway.setCompletionHandler([](const QJsonObject&) {
        return ScriptedReply::json(
            LocalGateway::imageCompletion(QString(), {LocalGateway::tinyPngDataUrl()}));
    });
    const auto service = std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
    const Recipe recipe = twoPhotoRecipe();
    QTemporaryDir folder;

    double longestPauseMs = 0;
    bool answered = true;
    for (auto _ : state) {
        RecipeCubit cubit(nullptr, service,
                          RecipeCubitOptions{.attachmentFolder = folder.path(), .clock = nullptr});
        cubit.setStructure(recipe);
        QElapsedTimer sinceTick;
        qint64 longestGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        ticker.start();
        sinceTick.start();
        QCoro::waitFor(cubit.generateImage(std::nullopt, AIModelParameters{}, nullptr));
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        ticker.stop();
        answered = answered && cubit.state().status == RecipeStatus::success;
        longestPauseMs = std::max(longestPauseMs, double(longestGapNs) / 1e6);
    }
    if (!answered) {
        state.SkipWithError("a run did not end with the gateway's picture");
        return;
    }
    state.counters["longest_ui_pause_ms"] = longestPauseMs;
}
BENCHMARK(recipeRunUiPause)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
