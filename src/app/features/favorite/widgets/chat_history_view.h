#pragma once

#include "data/models/chat_history.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>

class ChatHistoryCubit;
class ChatHistoryListItem;
class ChatHistoryStatsLine;
class ChatSearchField;
class Clock;
class EmptyStateWidget;
class FilterAndSortControls;
class PullToRefresh;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ZunoHeader;

/// The body of the history tab, following its holder: the spinner while loading; the empty-state box
/// when there are no chats; else the header, the search field, the filters with the statistics pinned
/// at the top while the list scrolls, and one card per shown chat. Pulling down at the top, or F5,
/// reloads the chats stored on the device.
class ChatHistoryView : public ZunoWidget {
    Q_OBJECT

public:
    /// The most the pinned filters and statistics take of the height.
    static constexpr int kPinnedMaxExtent = 220;

    ChatHistoryView(std::shared_ptr<ChatHistoryCubit> cubit, const Clock& clock, QWidget* parent = nullptr);
    ~ChatHistoryView() override;

    QScrollArea* scrollArea() const { return m_scroll; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    /// The cards in list order.
    QList<ChatHistoryListItem*> cards() const;

protected:
    void applyTheme() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void rebuildCards(const QList<ChatHistory>& shown);
    void placePinned();
    void refresh();
    void openChat(const QString& chatId);
    QCoro::Task<> confirmDelete(QPointer<ChatHistoryListItem> card);

    std::shared_ptr<ChatHistoryCubit> m_cubit;
    const Clock& m_clock;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_main = nullptr;
    ZunoHeader* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_headerSpace = nullptr;
    QWidget* m_emptySlot = nullptr;
    EmptyStateWidget* m_empty = nullptr;
    QString m_emptyMessage;
    ChatSearchField* m_search = nullptr;
    QWidget* m_pinnedSlot = nullptr;
    QWidget* m_pinned = nullptr;
    FilterAndSortControls* m_controls = nullptr;
    ChatHistoryStatsLine* m_stats = nullptr;
    QWidget* m_cardsBox = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_noMatchSlot = nullptr;
    EmptyStateWidget* m_noMatch = nullptr;
    QString m_noMatchQuery;
    PullToRefresh* m_pull = nullptr;
    std::optional<QList<ChatHistory>> m_shownChats;
};
