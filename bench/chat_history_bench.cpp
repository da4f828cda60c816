// The local chat-history store on a real encrypted box: 200 chats of 50 messages of about 400 characters,
// one chat in ten with an attachment whose file exists. Saving one exchange (a chat growing by two
// messages) should take at most 20 ms, listing all chats at most 50 ms.
#include "core/di/service_locator.h"
#include "core/logging/logger.h"
#include "core/services/chat_history/chat_history_service.h"
#include "data/local/box_registrar.h"
#include "platform/boxstore/box_store.h"
#include "platform/time/system_clock.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBenchChatCount = 200;
constexpr int kBenchMessagesPerChat = 50;

QString benchMessageText(int index) {
    QString text = QStringLiteral("Message %1: ").arg(index);
    while (text.size() < 400) {
        text += QStringLiteral("a sentence of an ordinary answer about planning a trip, ");
    }
    return text.left(400);
}

ChatHistory benchChat(int chatIndex, const QString& attachmentPath) {
    QList<UnifiedChatMessageModel> messages;
    for (int i = 0; i < kBenchMessagesPerChat; ++i) {
        if (i % 2 == 1) {
            messages.append(UnifiedChatMessageModel::fromAssistant(benchMessageText(i)));
            continue;
        }
        QList<AttachmentModel> attachments;
        if (i == 0 && chatIndex % 10 == 0) {
            attachments.append(AttachmentModel::fromFile(QStringLiteral("notes.txt"), attachmentPath, 13,
                                                         QStringLiteral("text/plain")));
        }
        messages.append(UnifiedChatMessageModel::fromUser(benchMessageText(i), attachments));
    }
    return ChatHistory::create(QStringLiteral("chat-%1").arg(chatIndex), messages, {},
                               QStringLiteral("Chat number %1").arg(chatIndex));
}

// A store of the 200 chats in a temporary folder, with the service as the app registers it.
class BenchChatStore {
public:
    BenchChatStore() {
        Logger::global().setPrinter([](const QString&) {});
        const QString attachmentPath = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile file(attachmentPath);
        file.open(QIODevice::WriteOnly);
        file.write("attached text");
        file.close();
        open();
        for (int i = 0; i < kBenchChatCount; ++i) {
            m_chats.append(benchChat(i, attachmentPath));
            QCoro::waitFor(m_service->saveChatHistory(m_chats.last()));
        }
    }

    // Closes the box and opens it anew, with a fresh service that has read nothing yet.
    void reopen() {
        m_service.reset();
        QCoro::waitFor(m_locator.reset());
        m_store.reset();
        open();
    }

    ChatHistoryService& service() { return *m_service; }
    QList<ChatHistory>& chats() { return m_chats; }

private:
    void open() {
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.path());
        BoxRegistrar::registerAdapters(*m_store);
        const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x3d')));
        m_locator.registerLazySingleton<Box>([box] { return box; });
        m_service = std::make_unique<ChatHistoryService>(m_locator, m_clock,
                                                         [] { return QStringLiteral("bench-account"); });
    }

    QTemporaryDir m_dir;
    SystemClock m_clock;
    std::unique_ptr<BoxStore> m_store;
    ServiceLocator m_locator;
    std::unique_ptr<ChatHistoryService> m_service;
    QList<ChatHistory> m_chats;
};

void BM_SaveOneExchange(benchmark::State& state) {
    BenchChatStore store;
    int next = 0;
    for (auto _ : state) {
        ChatHistory& chat = store.chats()[next++ % kBenchChatCount];
        chat.messages.append(UnifiedChatMessageModel::fromUser(benchMessageText(0)));
        chat.messages.append(UnifiedChatMessageModel::fromAssistant(benchMessageText(1)));
        QCoro::waitFor(store.service().saveChatHistory(chat));
    }
}
BENCHMARK(BM_SaveOneExchange)->Unit(benchmark::kMillisecond);

// The list as the history tab asks for it again while the app runs.
void BM_GetAllChatHistories(benchmark::State& state) {
    BenchChatStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(store.service().getAllChatHistories()).size());
    }
}
BENCHMARK(BM_GetAllChatHistories)->Unit(benchmark::kMillisecond);

// The first list after a start: the box is opened and every chat decrypted and decoded.
void BM_GetAllChatHistoriesAfterStart(benchmark::State& state) {
    BenchChatStore store;
    for (auto _ : state) {
        state.PauseTiming();
        store.reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(store.service().getAllChatHistories()).size());
    }
}
BENCHMARK(BM_GetAllChatHistoriesAfterStart)->Unit(benchmark::kMillisecond);

}  // namespace
