#include "features/home/widgets/prompt_list_model.h"

#include <benchmark/benchmark.h>

namespace {

// 1,000 prompts of 2,000 characters each, of words that share their beginnings as real prose does.
QList<PromptModel> promptsBenchCatalogue() {
    const QStringList words{"review", "revise", "writer", "editor", "answer", "detail", "precise", "context",
                            "tone",   "voice",  "market", "story",  "reader", "brief",  "expert",  "plan"};
    QList<PromptModel> prompts;
    for (int index = 0; index < 1000; ++index) {
        QString text;
        for (int word = index; text.size() < 2000; word = (word * 7 + 3) % 1009) {
            text += words.at(word % words.size()) + u' ';
        }
        text.truncate(2000);
        prompts.append(
            PromptModel{.id = index,
                        .act = QStringLiteral("Role %1 %2").arg(index).arg(words.at(index % words.size())),
                        .prompt = text,
                        .forDevs = false,
                        .createdAt = std::nullopt});
    }
    return prompts;
}

// One keystroke in the search field: the query grows by a letter, or loses it again, and the list's
// model keeps what matches.
void BM_PromptsKeystrokeFilterAndModelUpdate(benchmark::State& state) {
    PromptListModel model;
    model.setPrompts(promptsBenchCatalogue());
    const QStringList queries{QStringLiteral("revie"), QStringLiteral("reviex")};
    qsizetype next = 0;
    for (auto _ : state) {
        model.setQuery(queries.at(next));
        next = 1 - next;
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PromptsKeystrokeFilterAndModelUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
