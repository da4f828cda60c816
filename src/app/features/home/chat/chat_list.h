#pragma once

#include "data/models/unified_chat_message_model.h"
#include "features/home/chat/chat_list_items.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class ChatBubble;
class Clock;
class DeepResearchTimelineWidget;
class HomeCubit;
class ResearchProgressWidget;

/// How a chat list is used: a read-only list shows a stored chat.
struct ChatListOptions {
    bool readOnly = false;
};

/// A chat's messages, the first at the top and the newest at the bottom, in a scroll area of its own.
/// Only the rows in or near the viewport exist as widgets: bubbles are recycled as rows scroll by, and
/// row heights are kept per message and width, so a long chat costs what its visible rows cost.
///
/// Research runs show as one timeline per run and the research placeholder as the live research card,
/// which follows the engine's state; a read-only list (a stored chat) neither reads the engine's state
/// nor sends it the card's commands.
class ChatList : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kEdgeMargin = 16;
    static constexpr int kItemGap = 24;
    static constexpr int kFooterHeight = 120;

    using Options = ChatListOptions;

    /// `engine` may be null, and must be given for a list that is not read-only to follow the research card;
    /// `clock` may be null for the system's.
    explicit ChatList(HomeCubit* engine, Options options = Options(), Clock* clock = nullptr,
                      QWidget* parent = nullptr);
    ~ChatList() override;

    /// Shows `messages`; the scroll position stays where it was.
    void setMessages(QList<UnifiedChatMessageModel> messages);
    const QList<UnifiedChatMessageModel>& messages() const { return m_messages; }
    const QList<ChatListItems::Item>& items() const { return m_items; }

    /// A row above the first message, taken by the list; null removes it.
    void setHeader(QWidget* header);
    /// A row below the last message, 120 high, taken by the list; null removes it.
    void setFooter(QWidget* footer);

    /// Scrolls so that the end of the content (the footer, if any) is at the bottom of the viewport.
    void scrollToEnd();
    /// How far the bottom of the content lies below the viewport, 0 at the end.
    int distanceFromBottom() const;
    bool isAtBottom(int withinPixels) const { return distanceFromBottom() <= withinPixels; }

    /// The height of everything the list scrolls through.
    int contentHeight() const;
    /// Where the message at `index` sits in the content; empty for a message that shows nothing.
    QRect itemGeometry(qsizetype index) const;
    /// The row widget of the message at `index` while it exists, else null.
    QWidget* rowWidget(qsizetype index) const;
    /// How many row widgets exist at the moment.
    int rowWidgetCount() const;

Q_SIGNALS:
    /// The viewport moved over the content, or the content changed below it.
    void scrolled();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Row {
        int height = 0;
        bool measured = false;
    };

    void rebuildRows();
    void recomputeOffsets();
    void updateScrollRange();
    void layoutRows();
    int measure(qsizetype index);
    int estimate(qsizetype index) const;
    size_t heightKey(qsizetype index) const;
    QWidget* realise(qsizetype index);
    void release(qsizetype index);
    ChatBubble* takeBubble();
    DeepResearchTimelineWidget* timelineFor(qsizetype index);
    ResearchProgressWidget* progressFor(qsizetype index);
    void engineChanged();
    std::optional<UnifiedChatMessageModel> liveCopy(const QString& id) const;
    void bubbleHeightChanged(ChatBubble* bubble);
    int rowWidth() const;
    int headerHeight() const;
    int firstRowTop() const;

    QPointer<HomeCubit> m_engine;
    Options m_options;
    Clock* m_clock;
    QList<UnifiedChatMessageModel> m_messages;
    QList<ChatListItems::Item> m_items;
    QList<Row> m_rows;
    QList<int> m_tops;
    int m_rowsBottom = 0;
    QHash<QPair<size_t, int>, int> m_heightCache;
    QHash<qsizetype, QWidget*> m_realised;
    QList<ChatBubble*> m_freeBubbles;
    ChatBubble* m_measuringBubble = nullptr;
    QHash<QString, DeepResearchTimelineWidget*> m_timelines;
    QHash<QString, ResearchProgressWidget*> m_progressCards;
    /// The engine's copy of each progress message as last shown, to rebuild a card only on a change.
    QHash<QString, std::optional<UnifiedChatMessageModel>> m_liveShown;
    QWidget* m_header = nullptr;
    QWidget* m_footer = nullptr;
    bool m_laying = false;
};
