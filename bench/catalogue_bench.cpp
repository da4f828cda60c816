/*
 * Times the filtering and ordering of a model list, with no window opened and nothing painted. One
 * generated state of 500 models feeds three benchmarks: the catalogue narrowed by a search and two
 * kind filters, the catalogue with neither, and the picker's list, which takes the same models
 * through a HomeState. State is built before each loop, so only the filtering call is timed.
 */
#include "features/home/cubit/home_state.h"
#include "features/home/cubit/list_of_models_state.h"
#include "features/home/widgets/models/list_of_models.h"

#include <benchmark/benchmark.h>

namespace {

// 500 models of the catalogue's shape: a tenth of them favourites, kinds spread over every filter.
ListOfModelsState catalogueBenchState() {
    const QStringList kinds{"text", "image", "audio", "video", "file"};
    QList<OpenRouterModelModel> models;
    QList<OpenRouterModelModel> favorites;
    for (int index = 0; index < 500; ++index) {
        OpenRouterModelModel model;
        model.id = QStringLiteral("provider%1/model-%2").arg(index % 40).arg(index);
        model.name = QStringLiteral("Provider %1: Model %2 Preview").arg(index % 40).arg(index);
        // The cycles of 5 and 7 are coprime, so input kinds and outputs mix freely: model 7 takes
        // text and audio and gives an image, model 8 takes text and video and gives text. Outputs
        // are only ever image or text.
        model.architecture = OpenRouterModelArchitectureModel{
            .inputModalities = QStringList{"text", kinds[index % kinds.size()]},
            .outputModalities = QStringList{index % 7 == 0 ? "image" : "text"}};
        models.append(model);
        if (index % 10 == 0) {
            favorites.append(model);
        }
    }
    return ListOfModelsState::initial(favorites, models);
}

void BM_CatalogueKeystrokeSearchFilterAndFavourites(benchmark::State& state) {
    ListOfModelsState catalogue = catalogueBenchState();
    // The phrase occurs in names numbered 1, 10 to 19 and 100 to 199, apart from letter case; ids
    // have a hyphen in place of the space.
    catalogue.searchQuery = QStringLiteral("model 1");
    catalogue.selectedModalityFilters = {OutputModality::image, OutputModality::audio};
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue.filteredModels());
    }
}
BENCHMARK(BM_CatalogueKeystrokeSearchFilterAndFavourites)->Unit(benchmark::kMicrosecond);

void BM_CatalogueUnfilteredFavouritesFirst(benchmark::State& state) {
    const ListOfModelsState catalogue = catalogueBenchState();
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue.filteredModels());
    }
}
BENCHMARK(BM_CatalogueUnfilteredFavouritesFirst)->Unit(benchmark::kMicrosecond);

// The side-by-side picker's list: the engine's favourites-first list of the ask mode, narrowed by one
// keystroke's search and two kind filters.
void BM_PickerKeystrokeSearchFilterAndFavourites(benchmark::State& state) {
    const ListOfModelsState catalogue = catalogueBenchState();
    HomeState home;
    home.models = catalogue.models;
    // Both lists hold the same models, so the picker works on the catalogue's 500.
    home.cachedAskModels = catalogue.models;
    home.favoriteModels = catalogue.favoriteModels;
    home.searchQuery = QStringLiteral("model 1");
    home.selectedModalityFilters = {OutputModality::image, OutputModality::audio};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ListOfModels::modelsShownFor(home));
    }
}
BENCHMARK(BM_PickerKeystrokeSearchFilterAndFavourites)->Unit(benchmark::kMicrosecond);

}  // namespace
