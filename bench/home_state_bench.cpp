// Publishing the chat engine's state with a full catalogue of 500 models and a chat of 1,000 messages:
// once with one switch flipped, once with one message replaced (an answer in place of its loading
// message). Each publish should take at most 1 ms in a release build.
#include "core/state/cubit.h"
#include "features/home/cubit/home_state.h"

#include <QObject>

#include <benchmark/benchmark.h>

namespace {

// Times how long a state holder takes to publish a large HomeState after a small change. Each
// benchmark publishes a filled state once before timing, then repeatedly copies the held state,
// alters one part and hands the copy back, so the copy is part of the measured time. The holder
// counts its change signals, which lets a benchmark tell whether its publishes were announced.
constexpr int kBenchCatalogueSize = 500;
constexpr int kBenchChatLength = 1000;

// Publishes through the state holder base as the engine's operations do.
class BenchHomeStateHolder : public Cubit<HomeState> {
public:
    // The lambda runs directly within the signal's emission, so counting needs no event loop.
    BenchHomeStateHolder() : Cubit<HomeState>(HomeState{}) {
        QObject::connect(this, &CubitBase::stateChanged, [this] { ++m_notifications; });
    }
    // Calls the inherited member function, which needs Qt's emit macro to be undefined: the macro
    // expands to nothing and would leave a bare expression.
    void publish(HomeState next) { emit(std::move(next)); }
    long notifications() const { return m_notifications; }

private:
    long m_notifications = 0;
};

// The index alone keeps the ids distinct, as providers repeat after 40: index 41 gives
// provider-1/model-41.
OpenRouterModelModel benchModel(int index) {
    OpenRouterModelModel model;
    model.id = QStringLiteral("provider-%1/model-%2").arg(index % 40).arg(index);
    model.name = QStringLiteral("Provider %1: Model %2").arg(index % 40).arg(index);
    model.created = 1'700'000'000 + index;
    model.description = QStringLiteral(
                            "A capable general model number %1 with a long description of what it "
                            "does well and where it falls short.")
                            .arg(index);
    model.contextLength = 128'000;
    model.architecture = OpenRouterModelArchitectureModel{
        .inputModalities = QStringList{QStringLiteral("text"), QStringLiteral("image")},
        .outputModalities = QStringList{QStringLiteral("text")},
        .tokenizer = QStringLiteral("GPT"),
    };
    model.supportedParameters = QStringList{QStringLiteral("temperature"), QStringLiteral("top_p"),
                                            QStringLiteral("max_tokens"), QStringLiteral("seed")};
    return model;
}

// Even indexes are the user's and odd ones the assistant's, so a chat of 1,000, numbered 0 to 999,
// ends with an assistant message.
UnifiedChatMessageModel benchMessage(int index) {
    const QString text = QStringLiteral(
                             "Message %1 of an ordinary chat about planning a long trip by train, "
                             "with a few sentences of detail in each answer.")
                             .arg(index);
    return index % 2 == 0 ? UnifiedChatMessageModel::fromUser(text)
                          : UnifiedChatMessageModel::fromAssistant(text);
}

HomeState benchFullState() {
    HomeState state;
    for (int i = 0; i < kBenchCatalogueSize; ++i) {
        state.models.append(benchModel(i));
    }
    state.cachedAskModels = state.models;
    state.favoriteModels = state.models.mid(0, 20);
    state.selectedModel = state.models.first();
    for (int i = 0; i < kBenchChatLength; ++i) {
        state.unifiedMessages.append(benchMessage(i));
    }
    state.chatId = QStringLiteral("0b9d1a3e-64a5-4f39-9a8e-2f3c5d7e9a01");
    return state;
}

void BM_PublishOneFlagChanged(benchmark::State& run) {
    BenchHomeStateHolder holder;
    holder.publish(benchFullState());
    for (auto _ : run) {
        HomeState next = holder.state();
        // Flipping the held value makes each publish differ from the state before it.
        next.isWebSearchEnabled = !next.isWebSearchEnabled;
        holder.publish(std::move(next));
    }
    benchmark::DoNotOptimize(holder.notifications());
}
BENCHMARK(BM_PublishOneFlagChanged)->Unit(benchmark::kMicrosecond);

void BM_PublishOneMessageReplaced(benchmark::State& run) {
    BenchHomeStateHolder holder;
    holder.publish(benchFullState());
    // Both numbers are odd, so both are assistant messages like the one they replace. Their texts
    // differ, so alternating 1001 and 1003 changes the last message on every turn, where a single
    // answer would change it only once.
    const UnifiedChatMessageModel answers[] = {benchMessage(kBenchChatLength + 1),
                                               benchMessage(kBenchChatLength + 3)};
    int turn = 0;
    for (auto _ : run) {
        HomeState next = holder.state();
        next.unifiedMessages.last() = answers[turn++ % 2];
        holder.publish(std::move(next));
    }
    // The setup publish may add one notification to those of the loop, hence a lower bound and not
    // an equality.
    if (holder.notifications() < static_cast<long>(run.iterations())) {
        run.SkipWithError("a replaced message was not published");
    }
}
BENCHMARK(BM_PublishOneMessageReplaced)->Unit(benchmark::kMicrosecond);

}  // namespace
