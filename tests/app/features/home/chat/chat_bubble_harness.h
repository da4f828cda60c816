#pragma once

// Chat bubbles in a themed window with English texts and a toast layer, as the home page shows them.

#include "features/home/chat/chat_bubble.h"
#include "features/home/chat/chat_bubble_card.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"

#include "app/shared/kit_harness.h"
#include "app/shared/toast_texts.h"
#include "support/fake_clock.h"
#include "support/png_bytes.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

/// `image` as a PNG file in standard Base64.
inline QString pngBase64(const QImage& image) {
    return QString::fromLatin1(encodePng(image).toBase64());
}

/// A PNG picture of `size` in `color`, as standard Base64.
inline QString pngBase64(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return pngBase64(image);
}

inline OpenRouterImageModel generatedImage(const QString& url) {
    OpenRouterImageModel image;
    image.imageUrl.url = url;
    return image;
}

struct BubbleHarness {
    explicit BubbleHarness(int width = 800, ZunoThemeData theme = ZunoTheme::darkThemeData())
        : kit({width, 600}, std::move(theme)) {
        kit.layout->setContentsMargins(16, 16, 16, 16);
        kit.layout->setSpacing(0);
        host = new ToastHost(kit.root.get(), clock);
        GlobalMessageService::setNavigator(kit.root.get());
    }
    ~BubbleHarness() { GlobalMessageService::setNavigator(nullptr); }

    ChatBubble* add(const UnifiedChatMessageModel& message) {
        auto* bubble = kit.add(new ChatBubble);
        bubble->setMessage(message);
        bubbles.append(bubble);
        return bubble;
    }

    /// Shows the window as tall as its bubbles are at its width.
    void show() {
        kit.root->show();
        KitHarness::settle();
        fit();
    }
    void fit() {
        const int width = kit.root->width();
        const int height = kit.layout->hasHeightForWidth() ? kit.layout->totalHeightForWidth(width)
                                                           : kit.layout->totalSizeHint().height();
        kit.root->resize(width, height);
        KitHarness::settle();
    }

    QStringList toasts() const { return toastTexts(*host); }

    FakeClock clock;
    KitHarness kit;
    ToastHost* host = nullptr;
    QList<ChatBubble*> bubbles;
};

/// The object names of what the card shows between the model chip and the error mark, in order.
inline QStringList bodyParts(const ChatBubble* bubble) {
    QStringList parts;
    const ChatBubbleCard* card = bubble->findChild<ChatBubbleCard*>();
    if (!card) {
        return parts;
    }
    const QStringList frame{QStringLiteral("senderName"), QStringLiteral("modelChip"),
                            QStringLiteral("errorMark"), QStringLiteral("messageTime")};
    for (int i = 0; i < card->lines()->count(); ++i) {
        if (const QWidget* widget = card->lines()->itemAt(i)->widget();
            widget && !frame.contains(widget->objectName())) {
            parts.append(widget->objectName());
        }
    }
    return parts;
}
