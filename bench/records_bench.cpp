// Speed of the chat records' stored form: a chat history of 1,000 messages written to JSON text and
// read back, as the local history store does on every save and load.

#include "data/models/chat_history.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

// Alternating prompts and answers of a few hundred characters; every tenth answer carries usage and
// an attachment, every twentieth a generated image.
ChatHistory historyOfThousandMessages() {
    // A fixed start, not the current time, gives both benchmarks the same records on every run.
    // Its fraction of 123,456 µs carries into each message, as the steps added below are whole
    // seconds.
    const Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1'741'356'309'123'456);
    QList<UnifiedChatMessageModel> messages;
    messages.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const bool mine = i % 2 == 0;
        // The index, padded with zeros to 12 decimal digits, keeps the ids unique and equally
        // long: message 7 ends in 000000000007. The timestamps rise by one second a message, so
        // time order is list order.
        UnifiedChatMessageModel message{
            .id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
            .content = QStringLiteral("Message %1: ").arg(i) + QString(300, QLatin1Char('x')),
            .role = mine ? ChatRole::user : ChatRole::assistant,
            .timestamp = start + std::chrono::seconds(i),
            .isMine = mine,
        };
        // Holds for 1, 11, 21 up to 991: 100 of the 500 answers.
        if (!mine && i % 10 == 1) {
            message.modelUsed = QStringLiteral("openai/gpt-5-mini");
            message.finishReason = QStringLiteral("stop");
            message.usage =
                OpenRouterUsageModel{.promptTokens = 120, .completionTokens = 340, .totalTokens = 460};
            message.metadata = QJsonObject{{"conversation_id", "chat-1"}, {"response_id", "gen-1"}};
        }
        // Holds for 0, 10, 20 up to 990, so the prompt just before each answer with usage has the
        // attachment.
        if (mine && i % 10 == 0) {
            message.attachments = {AttachmentModel{
                .id = QStringLiteral("att-%1").arg(i),
                .name = QStringLiteral("photo.png"),
                .path = QStringLiteral("/home/user/.local/share/quillox/attachments/photo.png"),
                .size = 204'800,
                .mimeType = QStringLiteral("image/png"),
                .type = AttachmentType::image,
                .createdAt = start,
                .cloudUrl = QStringLiteral("https://storage.example.test/attachments/photo.png"),
                .storageType = AttachmentStorageType::both,
            }};
            // Set by hand beside the list; a change to one needs the other.
            message.hasAttachments = true;
        }
        // Holds for 1, 21, 41 up to 981: 50 answers, which all passed the usage test above too and
        // so carry both.
        if (!mine && i % 20 == 1) {
            message.contentType = MessageContentType::mixed;
            message.generatedImages = QList{
                OpenRouterImageModel{.imageUrl = {.url = QStringLiteral("https://img.example.test/1.png")}}};
        }
        messages.append(message);
    }
    return ChatHistory{
        .chatId = QStringLiteral("chat-1"),
        .messages = messages,
        .createdAt = start,
        .updatedAt = start + std::chrono::seconds(1000),
        .name = QStringLiteral("A long chat"),
    };
}

// The history is built before the loop, so the timing covers toJson and the compact text, not the
// making of the messages.
void encodeHistory(benchmark::State& state) {
    const ChatHistory history = historyOfThousandMessages();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = QJsonDocument(history.toJson()).toJson(QJsonDocument::Compact);
        // Summed over the passes, because SetBytesProcessed takes the total of the whole run.
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(encodeHistory)->Unit(benchmark::kMillisecond);

// The text is encoded once, outside the timing; each pass then parses it and builds the records
// anew.
void decodeHistory(benchmark::State& state) {
    const QByteArray text =
        QJsonDocument(historyOfThousandMessages().toJson()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const ChatHistory history = ChatHistory::fromJson(QJsonDocument::fromJson(text).object());
        benchmark::DoNotOptimize(history.messages.size());
    }
    // Every pass reads the same text, so passes times its size is the total.
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}
BENCHMARK(decodeHistory)->Unit(benchmark::kMillisecond);

}  // namespace
