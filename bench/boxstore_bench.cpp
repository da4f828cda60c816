// The encrypted box store on real files: a chat history of 10 MB written and read back, and many small
// writes, each committed on its own as the app does.
#include "platform/boxstore/box_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QByteArray kKey(32, '\x2c');

// About 10 MB of JSON text, as a long chat history is stored.
QString chatHistoryText() {
    const QString message = QStringLiteral(
        "{\"id\":\"4f1c0d7e-0000-4000-8000-000000000000\",\"content\":\"Here is a longer answer of the "
        "assistant with "
        "some Markdown, **bold** text and a list:\\n- one\\n- two\\n\",\"role\":\"assistant\",\"timestamp\":"
        "\"2024-05-01T10:20:30.123\"},");
    QString text = QStringLiteral("{\"chat\":[");
    text.reserve(10 * 1024 * 1024 + message.size());
    while (text.size() < 10 * 1024 * 1024) {
        text += message;
    }
    text += QStringLiteral("{}]}");
    return text;
}

void BM_WriteLargeValue(benchmark::State& state) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    const auto box = store.openBox(QStringLiteral("prod"), BoxCipher(kKey));
    const BoxValue value = BoxValue::fromText(chatHistoryText());
    for (auto _ : state) {
        box->put(QStringLiteral("chat_histories"), value);
    }
    state.SetBytesProcessed(state.iterations() * value.toText().toUtf8().size());
}
BENCHMARK(BM_WriteLargeValue)->Unit(benchmark::kMillisecond);

// Each round opens the box anew, so the value comes from the file and is opened and decoded again.
void BM_ReadLargeValue(benchmark::State& state) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    const QString text = chatHistoryText();
    store.openBox(QStringLiteral("prod"), BoxCipher(kKey))
        ->put(QStringLiteral("chat_histories"), BoxValue::fromText(text));
    store.closeAll();
    for (auto _ : state) {
        const auto box = store.openBox(QStringLiteral("prod"), BoxCipher(kKey));
        benchmark::DoNotOptimize(box->get(QStringLiteral("chat_histories")).toText().size());
        store.closeAll();
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_ReadLargeValue)->Unit(benchmark::kMillisecond);

void BM_TenThousandSmallWrites(benchmark::State& state) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    const auto box = store.openBox(QStringLiteral("prod"), BoxCipher(kKey));
    for (auto _ : state) {
        for (int n = 0; n < 10'000; ++n) {
            box->put(QStringLiteral("logo_cache_%1").arg(n % 500),
                     BoxValue::fromText(QStringLiteral("[\"openai/gpt-4.1\",%1]").arg(n)));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_TenThousandSmallWrites)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
