#include "features/home/chat/chat_bubble.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChatBubble::ChatBubble(QWidget* parent) : ZunoWidget(parent) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_column = new QVBoxLayout;
    m_row->addLayout(m_column, 1);
}

ChatBubble::~ChatBubble() = default;

void ChatBubble::setMessage(const UnifiedChatMessageModel& message) {
    if (m_bound && message == m_message) {
        return;
    }
    m_message = message;
    m_bound = true;
    rebuild();
}

void ChatBubble::rebuild() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* text = new QLabel(m_message.content, this);
    text->setWordWrap(true);
    text->setAlignment(m_message.isMine ? Qt::AlignRight : Qt::AlignLeft);
    m_column->addWidget(text);
    contentChanged();
}

void ChatBubble::contentChanged() {
    m_heightCache.clear();
    updateGeometry();
}

int ChatBubble::heightForWidth(int width) const {
    const auto cached = m_heightCache.constFind(width);
    if (cached != m_heightCache.constEnd()) {
        return *cached;
    }
    const int height = m_row->heightForWidth(width);
    m_heightCache.insert(width, height);
    return height;
}

QSize ChatBubble::sizeHint() const {
    const int width = qMax(m_row->sizeHint().width(), 1);
    return {width, heightForWidth(width)};
}

QSize ChatBubble::minimumSizeHint() const {
    return {0, 0};
}

void ChatBubble::applyTheme() {
    contentChanged();
    ZunoWidget::applyTheme();
}

void ChatBubble::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
}
