// The chat list over a long chat at 800 × 1000: from the messages to the first painted frame, a frame
// while scrolling, and appending one message.
#include "features/home/chat/chat_list.h"

#include "l10n/localization_scope.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kChatBenchMessages = 5000;
constexpr QSize kChatBenchWindow{800, 1000};

// Encodes the picture as PNG in memory and returns it as a data URL, so showing it needs no file
// or network. The seed sets the hue: 1 gives 37, 51 gives 87.
QString chatBenchPicture(int seed) {
    QImage image(256, 160, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The index alone decides the content, so every run lays out the same chat. Even indices are
// questions, odd ones answers; the tests on odd remainders further down therefore pick among
// answers only. Index 1 gets a table, a code block and a picture, index 3 just the heading and
// list.
UnifiedChatMessageModel chatBenchMessage(int index, const QString& imagePath) {
    UnifiedChatMessageModel message;
    message.id = QStringLiteral("bench-%1").arg(index);
    message.isMine = index % 2 == 0;
    message.role = message.isMine ? ChatRole::user : ChatRole::assistant;
    // Messages lie one second apart. The cast comes before the multiplication because a 32-bit int
    // would overflow from index 2148 on.
    message.timestamp =
        Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + qint64(index) * 1'000'000);
    if (message.isMine) {
        message.content = QStringLiteral(
                              "Question %1: how do the tides of the northern coast change over a "
                              "month, and why?")
                              .arg(index);
        if (index % 100 == 0) {
            // The first attachment points at the image the bench saves, the second at a path where
            // nothing is written, so the list meets both a present and an absent file.
            message.attachments = {AttachmentModel::fromFile(QStringLiteral("chart.png"), imagePath, 2048,
                                                             QStringLiteral("image/png")),
                                   AttachmentModel::fromFile(QStringLiteral("tides.pdf"),
                                                             imagePath + QStringLiteral(".gone.pdf"), 4096,
                                                             QStringLiteral("application/pdf"))};
            message.hasAttachments = true;
        }
        return message;
    }
    message.senderName = QStringLiteral("Assistant");
    message.modelUsed = QStringLiteral("openai/gpt-5-mini");
    message.content = QStringLiteral(
                          "## Answer %1\n\nThe tides follow the **moon** and the *sun*:\n\n"
                          "- spring tides at full and new moon\n- neap tides at the quarters\n\n")
                          .arg(index);
    if (index % 3 == 1) {
        message.content += QStringLiteral(
            "| Phase | Range | Time |\n|---|---|---|\n| Spring | 4.2 m | 06:12 |\n"
            "| Neap | 1.9 m | 09:40 |\n| Spring | 4.0 m | 18:31 |\n\n");
    }
    if (index % 4 == 1) {
        message.content +=
            QStringLiteral("```python\nfor day in range(30):\n    print(day, tide_height(day))\n```\n");
    }
    if (index % 50 == 1) {
        OpenRouterImageModel picture;
        picture.imageUrl.url = chatBenchPicture(index);
        message.generatedImages = QList<OpenRouterImageModel>{picture};
    }
    return message;
}

// A window as the root app sets it up, holding the chat list and the long chat.
struct ChatBench {
    // Builds the messages but leaves the list empty; each benchmark calls setMessages itself and
    // so decides whether that cost is timed.
    ChatBench() : root(std::make_unique<QWidget>()) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        imagePath = folder.filePath(QStringLiteral("chart.png"));
        image.save(imagePath);
        for (int index = 0; index < kChatBenchMessages; ++index) {
            messages.append(chatBenchMessage(index, imagePath));
        }
        new ThemeScope(root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(root.get());
        auto* column = new QVBoxLayout(root.get());
        column->setContentsMargins(0, 0, 0, 0);
        list = new ChatList(nullptr, {.readOnly = true});
        column->addWidget(list);
        root->resize(kChatBenchWindow);
        root->show();
        // Handles the events queued by showing the window now, so that they don't fall into the
        // first measured frame.
        QApplication::processEvents();
    }

    // Draws the whole window synchronously into one reused image, so a frame's cost includes
    // neither waiting for the screen nor allocating the target.
    void paintFrame() {
        root->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }

    // Declared before the root so that it is destroyed after it: the image file stays on disk as
    // long as the widgets exist.
    QTemporaryDir folder;
    QString imagePath;
    QList<UnifiedChatMessageModel> messages;
    std::unique_ptr<QWidget> root;
    // Owned by the root, which becomes its parent through the layout; the pointer is dangling once
    // the root is gone.
    ChatList* list = nullptr;
    QImage frame{kChatBenchWindow, QImage::Format_ARGB32_Premultiplied};
};

void BM_ChatListModelToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that both building and destroying the window can happen while the
        // timer is paused.
        auto bench = std::make_unique<ChatBench>();
        state.ResumeTiming();
        bench->list->setMessages(bench->messages);
        bench->list->scrollToEnd();
        bench->paintFrame();
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the untimed setup of 5000 messages is repeated in each iteration.
BENCHMARK(BM_ChatListModelToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChatListScrollFrame(benchmark::State& state) {
    ChatBench bench;
    bench.list->setMessages(bench.messages);
    bench.list->scrollToEnd();
    bench.paintFrame();
    QScrollBar* bar = bench.list->verticalScrollBar();
    // Three wheel notches a frame, upwards through the chat and back down at its top.
    int step = -120;
    for (auto _ : state) {
        // Turns round before a step would leave the range: at value 100 a step of -120 would give
        // -20, so the step becomes 120 and the bar moves to 220. The same test turns it upwards
        // again near the maximum.
        if (bar->value() + step < 0 || bar->value() + step > bar->maximum()) {
            step = -step;
        }
        bar->setValue(bar->value() + step);
        bench.paintFrame();
    }
}
BENCHMARK(BM_ChatListScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ChatListAppendOneMessage(benchmark::State& state) {
    ChatBench bench;
    bench.list->setMessages(bench.messages);
    bench.list->scrollToEnd();
    bench.paintFrame();
    // Continues the numbering after the last message, so ids stay unique. The first appended
    // message, 5000, is a question with attachments; 5001 is an answer with code and a picture.
    int next = kChatBenchMessages;
    for (auto _ : state) {
        // Making the message is timed too, including the PNG encoding when it has a picture.
        bench.messages.append(chatBenchMessage(next++, bench.imagePath));
        // The whole list is handed over again, one message longer each round, rather than just the
        // new message.
        bench.list->setMessages(bench.messages);
        bench.list->scrollToEnd();
        bench.paintFrame();
    }
}
BENCHMARK(BM_ChatListAppendOneMessage)->Unit(benchmark::kMillisecond);

}  // namespace
