// Speed of reading the gateway's model catalogue: a 400-model "/models" answer, in the form the gateway
// sends (the local gateway double's catalogue), parsed from its JSON text into the catalogue records as
// the model-list call does.

#include "data/models/open_router_models_response_model.h"

#include "support/local_gateway.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kModelCount = 400;

QByteArray catalogueAnswer() {
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), LocalGateway::catalogue(kModelCount)}})
        .toJson(QJsonDocument::Compact);
}

void parseCatalogueAnswer(benchmark::State& state) {
    const QByteArray answer = catalogueAnswer();
    for (auto _ : state) {
        const OpenRouterModelsResponseModel models =
            OpenRouterModelsResponseModel::fromJson(QJsonDocument::fromJson(answer).object());
        benchmark::DoNotOptimize(models.data.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * answer.size());
    state.counters["models"] = kModelCount;
}
BENCHMARK(parseCatalogueAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
