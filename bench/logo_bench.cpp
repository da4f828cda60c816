// The local logo matcher over the app's own logo table: the catalogue sheet matches every row's model id
// on the UI thread, about 400 rows at a time.
#include "data/services/logo/logo_asset_table.h"
#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Provider parts as the gateway's catalogue has them: many exact names, some aliases and many that only
// the fuzzy step (or nothing) matches.
QStringList modelIds() {
    const QStringList providers = {
        QStringLiteral("openai"),       QStringLiteral("anthropic"),  QStringLiteral("google"),
        QStringLiteral("meta-llama"),   QStringLiteral("mistralai"),  QStringLiteral("x-ai"),
        QStringLiteral("qwen"),         QStringLiteral("deepseek"),   QStringLiteral("cohere"),
        QStringLiteral("nousresearch"), QStringLiteral("thedrummer"), QStringLiteral("sao10k"),
        QStringLiteral("microsoft"),    QStringLiteral("nvidia"),     QStringLiteral("amazon"),
        QStringLiteral("perplexity"),   QStringLiteral("moonshotai"), QStringLiteral("z-ai"),
        QStringLiteral("inflection"),   QStringLiteral("arcee-ai"),
    };
    QStringList ids;
    for (int i = 0; i < 400; ++i) {
        ids.append(providers.at(i % providers.size()) + QStringLiteral("/model-%1").arg(i));
    }
    return ids;
}

void BM_MatchCatalogue(benchmark::State& state) {
    const LogoTable& table = LogoAssetTable::shared();
    const QStringList ids = modelIds();
    for (auto _ : state) {
        for (const QString& id : ids) {
            benchmark::DoNotOptimize(LogoFuzzyMatcherService::findBestMatch(id, table));
        }
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_MatchCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
