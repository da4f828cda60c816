#pragma once

#include <QWidget>

#include <memory>

class ChatHistoryCubit;
class ChatHistoryView;
class Clock;

/// The chat-history tab: a new holder from the service container, loading the cloud chats at once,
/// with the history view as the body of the page scaffold. The holder is closed with the page.
class ChatHistoryPage : public QWidget {
    Q_OBJECT

public:
    explicit ChatHistoryPage(const Clock& clock, QWidget* parent = nullptr);
    ~ChatHistoryPage() override;

    ChatHistoryCubit& cubit() const { return *m_cubit; }
    ChatHistoryView* view() const { return m_view; }

private:
    std::shared_ptr<ChatHistoryCubit> m_cubit;
    ChatHistoryView* m_view = nullptr;
};
