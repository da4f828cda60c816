// Speed of the engine's channels: a method call answered by the other side of the pair, and the
// codec on a value of the size the App sends for a screen's state.

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_message_codec.h"

#include <benchmark/benchmark.h>

namespace {

const QString kChannel = QStringLiteral("com.halvorix.overlay");

void methodRoundTrip(benchmark::State& state) {
    BinaryMessenger host;
    BinaryMessenger app;
    BinaryMessenger::connectPair(host, app);
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<QVariant> {
        co_return call.arguments;
    });
    const MethodChannel channel(kChannel, app);
    const QVariantMap arguments{{QStringLiteral("x"), 120},
                                {QStringLiteral("y"), 48},
                                {QStringLiteral("pinned"), true},
                                {QStringLiteral("title"), QStringLiteral("Notes")}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            QCoro::waitFor(channel.invokeMethod(QStringLiteral("movePanel"), arguments)));
    }
}
BENCHMARK(methodRoundTrip);

// About 4 KB: a list of fifty records, each with text, numbers, flags and a small nested map.
QVariant midSizeValue() {
    QVariantList items;
    for (int i = 0; i < 50; ++i) {
        items.append(QVariantMap{
            {QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Shortcut number %1").arg(i)},
            {QStringLiteral("rank"), i * 1.5},
            {QStringLiteral("created"), qint64(1'700'000'000'000) + i},
            {QStringLiteral("favorite"), i % 3 == 0},
            {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("meta"), QVariantMap{{QStringLiteral("w"), 64}, {QStringLiteral("h"), 64}}}});
    }
    return QVariantMap{{QStringLiteral("items"), items}, {QStringLiteral("page"), 1}};
}

void codecEncodeDecode(benchmark::State& state) {
    const QVariant value = midSizeValue();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray message = StandardMessageCodec::encode(value);
        bytes += message.size();
        benchmark::DoNotOptimize(StandardMessageCodec::decode(message));
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(codecEncodeDecode);

}  // namespace
