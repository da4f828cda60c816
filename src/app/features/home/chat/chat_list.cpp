/*
 * Shows a chat as a virtual list in which each message has a row with a height and a top offset,
 * but only rows near the viewport are given widgets. New messages become items, rows get a cached
 * or estimated height, the offsets stack them and set the scroll range, and layoutRows() then
 * measures the rows in reach and places their widgets. Scrolling, resizing and engine updates lead
 * back to layoutRows(). The messages, items, rows and tops share one index, so they must be
 * brought into step before it runs.
 */
#include "features/home/chat/chat_list.h"

#include "core/helpers/log_helper.h"
#include "features/home/chat/chat_bubble.h"
#include "features/home/chat/research/deep_research_timeline_widget.h"
#include "features/home/chat/research/research_progress_widget.h"
#include "features/home/chat/research/research_vocabulary.h"
#include "features/home/cubit/home_cubit.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/accessible_control.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace {

// Rows within this share of a viewport above and below it exist too, so a scroll step finds them ready.
constexpr double kChatListOverscan = 0.5;
// Corrected heights can bring further unmeasured rows into reach, so measuring repeats; the cap
// bounds the work, and rows still unmeasured keep their estimate until a later layout.
constexpr int kChatListMeasurePasses = 4;
constexpr int kChatListScrollStep = 40;

// Polishing first applies the style and font, without which a widget not yet shown could report
// the wrong height.
int preferredHeight(QWidget* widget, int width) {
    widget->ensurePolished();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

}  // namespace

ChatList::ChatList(HomeCubit* engine, Options options, Clock* clock, QWidget* parent)
    : QAbstractScrollArea(parent), m_engine(engine), m_options(options), m_clock(clock) {
    setObjectName(QStringLiteral("chatList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kChatListScrollStep);
    // The chat takes the focus to scroll by keys, so a screen reader announces it by name.
    AccessibleControl::describeNamed(this, QAccessible::Pane, &AppLocalizations::messagesLabel);
    // Measures rows that have no widget of their own. It stays hidden, is never put among the free
    // bubbles, and its heightChanged is not connected, so measuring with it starts no layout.
    m_measuringBubble = new ChatBubble(viewport());
    m_measuringBubble->setObjectName(QStringLiteral("chatListMeasuringBubble"));
    m_measuringBubble->hide();
    if (m_engine && !m_options.readOnly) {
        connect(m_engine, &CubitBase::stateChanged, this, &ChatList::engineChanged);
    }
}

ChatList::~ChatList() = default;

void ChatList::setMessages(QList<UnifiedChatMessageModel> messages) {
    // Has to be read before the old messages are replaced on the next line.
    const bool awaitingAnswer = !m_options.readOnly && !m_messages.isEmpty() && m_messages.last().isLoading;
    m_messages = std::move(messages);
    // The answer (or the failure) that takes the loading row's place is read out where the keyboard is,
    // without the focus leaving the prompt.
    if (awaitingAnswer && !m_messages.isEmpty() && !m_messages.last().isLoading &&
        m_messages.last().role != ChatRole::user) {
        AccessibleControl::announce(this, m_messages.last().content);
    }
    m_items = ChatListItems::decide(m_messages);
    // A row that still shows the same message keeps its widget, so appending re-binds no bubble.
    for (auto it = m_realised.begin(); it != m_realised.end();) {
        const auto* bubble = qobject_cast<const ChatBubble*>(it.value());
        const bool same = bubble && it.key() < m_messages.size() &&
                          m_items.at(it.key()).kind == ChatListItems::Kind::bubble &&
                          m_messages.at(it.key()).id == bubble->message().id;
        if (same) {
            ++it;
            continue;
        }
        // A freed bubble can serve another row. A card is only hidden here, since m_timelines and
        // m_progressCards still hold it under its message id.
        it.value()->hide();
        if (auto* freed = qobject_cast<ChatBubble*>(it.value())) {
            m_freeBubbles.append(freed);
        }
        it = m_realised.erase(it);
    }
    // Cards are kept by message id, not by row, so they survive when rows shift. Only cards whose
    // message is gone or no longer shows as a card are dropped.
    QSet<QString> kept;
    for (const ChatListItems::Item& item : m_items) {
        if (item.kind == ChatListItems::Kind::timeline || item.kind == ChatListItems::Kind::progress) {
            kept.insert(m_messages.at(item.index).id);
        }
    }
    const auto dropGone = [&kept](auto& cards) {
        for (auto it = cards.begin(); it != cards.end();) {
            if (kept.contains(it.key())) {
                ++it;
            } else {
                // Deletion waits for the event loop, so a card whose own callback led here is not
                // destroyed in the middle of that call.
                it.value()->deleteLater();
                it = cards.erase(it);
            }
        }
    };
    dropGone(m_timelines);
    dropGone(m_progressCards);
    m_liveShown.removeIf([&kept](const auto& entry) { return !kept.contains(entry.key()); });
    rebuildRows();
    layoutRows();
    Q_EMIT scrolled();
}

// Rows are matched by index, so a message inserted at the top changes the key of the rows after
// it. Their heights then come from the cache if the same key was measured at this width, else from
// estimate().
void ChatList::rebuildRows() {
    const int width = rowWidth();
    // updateHeightKey() writes into m_rows, so the rows must exist before the loop.
    m_rows.resize(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const bool keyChanged = updateHeightKey(i);
        Row& row = m_rows[i];
        const ChatListItems::Kind kind = m_items.at(i).kind;
        // A bubble row whose message, kind and width stayed keeps its height, measured or estimated.
        if (!keyChanged && row.kind == kind && row.width == width && kind == ChatListItems::Kind::bubble) {
            continue;
        }
        row.kind = kind;
        row.width = width;
        row.measured = false;
        if (kind == ChatListItems::Kind::hidden) {
            row.height = 0;
            // Counting a hidden row as measured keeps it out of later measuring.
            row.measured = true;
        } else if (kind == ChatListItems::Kind::bubble) {
            const auto cached = m_heightCache.constFind({row.key, width});
            row.measured = cached != m_heightCache.cend();
            row.height = row.measured ? *cached : estimate(i);
        } else {
            row.height = estimate(i);
        }
    }
    recomputeOffsets();
}

// Refreshes the row's key from the message and tells whether it changed. Together with the width,
// the key finds the height in m_heightCache.
bool ChatList::updateHeightKey(qsizetype index) {
    const UnifiedChatMessageModel& m = m_messages.at(index);
    Row& row = m_rows[index];
    // Compares the buffer address rather than the characters, which is cheap for long texts. The
    // row holds a shared copy, so the buffer can neither be freed and reused for another text nor
    // be changed in place through another QString; an equal address and size therefore mean equal
    // text.
    const bool sameText =
        row.keyedContent.constData() == m.content.constData() && row.keyedContent.size() == m.content.size();
    if (!sameText) {
        row.keyedContent = m.content;
        row.contentHash = qHash(m.content);
    }
    const size_t before = row.key;
    // A field that affects a bubble's height has to be part of this key, else the cache would
    // return the height from before the change. The -1 tells a missing picture list from an empty
    // one.
    row.key = qHashMulti(row.contentHash, m.id, m.isLoading, m.hasError, m.isMine, int(m.contentType),
                         m.generatedImages ? m.generatedImages->size() : -1, m.images ? m.images->size() : -1,
                         m.attachments.size(), m.hasAttachments, m.isBattleMode, m.isBattleRevealed,
                         m.battleVoteResult.value_or(QString()), m.battleResponseA.value_or(QString()),
                         m.battleResponseB.value_or(QString()));
    return row.key != before;
}

// A rough height that needs no widget. At a width of 800 a line is taken as 100 characters, so 250
// characters with one line break count as 1 + 2 + 1 = 4 lines and give 4 * 22 + 90 = 178; one
// picture adds 300. The cap of 20000 keeps a huge message from stretching the scroll range without
// bound.
int ChatList::estimate(qsizetype index) const {
    const ChatListItems::Item& item = m_items.at(index);
    if (item.kind == ChatListItems::Kind::timeline || item.kind == ChatListItems::Kind::progress) {
        return 400;
    }
    const UnifiedChatMessageModel& message = m_messages.at(index);
    const int charsPerLine = std::max(20, rowWidth() / 8);
    const qsizetype lines = message.content.count(u'\n') + message.content.size() / charsPerLine + 1;
    const qsizetype pictures = (message.generatedImages ? message.generatedImages->size() : 0) +
                               (message.images ? message.images->size() : 0);
    return int(
        std::min<qsizetype>(lines * 22 + pictures * 300 + (message.hasAttachments ? 160 : 0) + 90, 20000));
}

// A hidden row takes no height and no gap, so it shares its top with the row after it. Without a
// header, heights of 100, hidden and 50 give the tops 16, 140 and 140, and the rows' bottom is 140
// + 50 + 24 + 16 = 230.
void ChatList::recomputeOffsets() {
    m_tops.resize(m_rows.size());
    int y = firstRowTop();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        if (m_items.at(i).kind != ChatListItems::Kind::hidden) {
            y += m_rows.at(i).height + kItemGap;
        }
    }
    m_rowsBottom = y + kEdgeMargin;
    // Comes last because a smaller range can move the scroll bar, which calls scrollContentsBy()
    // and so layoutRows(), and that needs the finished tops.
    updateScrollRange();
}

int ChatList::headerHeight() const {
    return m_header ? preferredHeight(m_header, rowWidth()) : 0;
}

int ChatList::firstRowTop() const {
    return headerHeight() + kEdgeMargin;
}

int ChatList::contentHeight() const {
    return m_rowsBottom + (m_footer ? kFooterHeight : 0);
}

void ChatList::updateScrollRange() {
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // Content shorter than the viewport gives a range of 0 instead of a negative one.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
}

int ChatList::rowWidth() const {
    return std::max(1, viewport()->width());
}

// Returns the row's height at the current width. Cards are brought up to date and asked directly,
// while a bubble is bound to its message only when the cache has no height for it.
int ChatList::measure(qsizetype index) {
    const int width = rowWidth();
    switch (m_items.at(index).kind) {
        case ChatListItems::Kind::hidden:
            return 0;
        case ChatListItems::Kind::timeline:
            return preferredHeight(timelineFor(index), width);
        case ChatListItems::Kind::progress:
            return preferredHeight(progressFor(index), width);
        case ChatListItems::Kind::bubble:
            break;
    }
    const QPair<size_t, int> key{heightKey(index), width};
    if (const auto cached = m_heightCache.constFind(key); cached != m_heightCache.cend()) {
        return *cached;
    }
    // The row's own bubble is preferred; otherwise the hidden measuring bubble takes on the
    // message.
    ChatBubble* bubble = qobject_cast<ChatBubble*>(m_realised.value(index));
    if (!bubble) {
        bubble = m_measuringBubble;
    }
    bubble->setMessage(m_messages.at(index));
    const int height = preferredHeight(bubble, width);
    m_heightCache.insert(key, height);
    return height;
}

// Works in two stages: it measures the rows in reach until their heights settle, then releases,
// creates and places widgets. Moving the scroll bar in the first stage calls this method again,
// and m_laying makes that inner call return at once.
void ChatList::layoutRows() {
    // Rows are measured for the viewport's real width: before the list is shown it has none yet.
    if (m_laying || !isVisible()) {
        return;
    }
    const QScopedValueRollback laying(m_laying, true);
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    const int overscan = int(page * kChatListOverscan);
    qsizetype first = 0;
    qsizetype last = -1;
    for (int pass = 0; pass < kChatListMeasurePasses; ++pass) {
        const int top = bar->value() - overscan;
        const int bottom = bar->value() + page + overscan;
        // Finds the first row that starts below `top`, then steps back one, since the row before
        // may still reach into view. With tops 16, 140 and 300 and `top` at 200 the search gives
        // row 2, so the work starts at row 1.
        first = std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin();
        first = std::max<qsizetype>(0, first - 1);
        last = first - 1;
        qsizetype anchor = -1;
        int anchorOffset = 0;
        bool changed = false;
        for (qsizetype i = first; i < m_rows.size() && m_tops.at(i) <= bottom; ++i) {
            last = i;
            Row& row = m_rows[i];
            // Bubbles keep their measured height; the cards change with their state and are measured anew.
            if (m_items.at(i).kind == ChatListItems::Kind::hidden || row.measured) {
                continue;
            }
            if (anchor < 0) {
                anchor = i;
                anchorOffset = m_tops.at(i) - bar->value();
            }
            const int height = measure(i);
            row.measured = m_items.at(i).kind == ChatListItems::Kind::bubble;
            if (height != row.height) {
                row.height = height;
                changed = true;
            }
        }
        // Offsets are still right when no height changed, so another pass would find the same
        // rows.
        if (!changed) {
            break;
        }
        // Rows above the anchor kept their heights, so the anchor stays where the user saw it.
        recomputeOffsets();
        if (anchor >= 0 && anchor < m_tops.size()) {
            bar->setValue(std::clamp(m_tops.at(anchor) - anchorOffset, 0, bar->maximum()));
        }
    }
    // keys() returns a copy, so release() can remove entries during the loop. Releasing before
    // realising also lets the bubbles freed here serve the rows that come into view.
    for (const qsizetype index : m_realised.keys()) {
        if (index < first || index > last) {
            release(index);
        }
    }
    // Read only now, because the passes above may have moved the bar. Tops are content positions,
    // and subtracting the scroll value turns them into viewport positions: a top of 500 at scroll
    // 450 lands at 50.
    const int scroll = bar->value();
    const int width = rowWidth();
    for (qsizetype i = first; i <= last; ++i) {
        if (m_items.at(i).kind == ChatListItems::Kind::hidden) {
            continue;
        }
        QWidget* widget = realise(i);
        widget->setGeometry(0, m_tops.at(i) - scroll, width, m_rows.at(i).height);
        widget->show();
    }
    if (m_header) {
        m_header->setGeometry(0, -scroll, width, headerHeight());
    }
    if (m_footer) {
        m_footer->setGeometry(0, m_rowsBottom - scroll, width, kFooterHeight);
    }
}

// Gives the row its widget, reusing the one it has. Callers skip hidden rows, for which it returns
// null.
QWidget* ChatList::realise(qsizetype index) {
    if (QWidget* existing = m_realised.value(index)) {
        if (auto* bubble = qobject_cast<ChatBubble*>(existing)) {
            // Bound again because a message can keep its id, and so its bubble, while its content
            // changes.
            bubble->setMessage(m_messages.at(index));
        }
        return existing;
    }
    QWidget* widget = nullptr;
    switch (m_items.at(index).kind) {
        case ChatListItems::Kind::bubble: {
            ChatBubble* bubble = takeBubble();
            bubble->setMessage(m_messages.at(index));
            widget = bubble;
            break;
        }
        case ChatListItems::Kind::timeline:
            widget = timelineFor(index);
            break;
        case ChatListItems::Kind::progress:
            widget = progressFor(index);
            break;
        case ChatListItems::Kind::hidden:
            return nullptr;
    }
    m_realised.insert(index, widget);
    return widget;
}

// Takes the widget from the row without deleting it. Bubbles go to the free list for any other
// row; a card stays in its own hash, so scrolling back finds the same card.
void ChatList::release(qsizetype index) {
    QWidget* widget = m_realised.take(index);
    if (!widget) {
        return;
    }
    widget->hide();
    if (auto* bubble = qobject_cast<ChatBubble*>(widget)) {
        m_freeBubbles.append(bubble);
    }
}

ChatBubble* ChatList::takeBubble() {
    if (!m_freeBubbles.isEmpty()) {
        return m_freeBubbles.takeLast();
    }
    auto* bubble = new ChatBubble(viewport());
    bubble->setObjectName(QStringLiteral("chatBubble"));
    // Connected once, when the bubble is created. Since a bubble moves between rows, the handler
    // gets the bubble and looks up its row at that moment.
    connect(bubble, &ChatBubble::heightChanged, this, [this, bubble] { bubbleHeightChanged(bubble); });
    return bubble;
}

// A bubble that is in the free list belongs to no row, so its signal changes nothing.
void ChatList::bubbleHeightChanged(ChatBubble* bubble) {
    for (auto it = m_realised.cbegin(); it != m_realised.cend(); ++it) {
        if (it.value() != bubble) {
            continue;
        }
        const size_t key = heightKey(it.key());
        // Drops the heights kept for every width, as the change makes all of them stale, not just
        // the current one.
        m_heightCache.removeIf([key](const auto& entry) { return entry.key().first == key; });
        m_rows[it.key()].measured = false;
        layoutRows();
        return;
    }
}

DeepResearchTimelineWidget* ChatList::timelineFor(qsizetype index) {
    const UnifiedChatMessageModel& message = m_messages.at(index);
    QList<UnifiedChatMessageModel> run;
    for (const qsizetype at : m_items.at(index).sessionIndices) {
        run.append(m_messages.at(at));
    }
    // A reference into the hash: the first use inserts a null entry, which the new widget then
    // fills. It holds only as long as nothing else is inserted into m_timelines.
    DeepResearchTimelineWidget*& timeline = m_timelines[message.id];
    if (!timeline) {
        timeline = new DeepResearchTimelineWidget(std::move(run), message, m_clock, viewport());
        timeline->hide();
    } else {
        timeline->setRun(std::move(run), message);
    }
    return timeline;
}

// Looks up the engine's present version of a message by id. Without an engine, in a read-only list
// or for an unknown id there is none, and callers use the list's own copy.
std::optional<UnifiedChatMessageModel> ChatList::liveCopy(const QString& id) const {
    if (!m_engine || m_options.readOnly) {
        return std::nullopt;
    }
    for (const UnifiedChatMessageModel& message : m_engine->state().unifiedMessages) {
        if (message.id == id) {
            return message;
        }
    }
    return std::nullopt;
}

// Creates the research card or updates the existing one, from the list's own message and the
// engine's copy of it.
ResearchProgressWidget* ChatList::progressFor(qsizetype index) {
    const UnifiedChatMessageModel& own = m_messages.at(index);
    const std::optional<UnifiedChatMessageModel> live = liveCopy(own.id);
    ResearchProgressWidget::Inputs inputs = ChatListItems::progressInputs(own, live ? live : own);
    ResearchProgressWidget*& card = m_progressCards[own.id];
    // Remembers which copy the card now reflects, so engineChanged() can tell a real update from
    // an unrelated state change.
    m_liveShown.insert(own.id, live);
    if (card) {
        // Unchanged inputs are not set again, which matters because each layout with this card in
        // reach comes through here.
        if (!(card->inputs() == inputs)) {
            card->setInputs(std::move(inputs));
        }
        return card;
    }
    ResearchProgressWidget::Callbacks callbacks;
    if (!m_options.readOnly) {
        // Copied because `own` refers into m_messages, which setMessages() replaces while the card
        // lives on.
        const QString id = own.id;
        callbacks.onStepSelected = [this, id](int step) {
            // m_engine is a QPointer and turns null when the engine is destroyed, which the card
            // may outlive.
            if (m_engine) {
                m_engine->selectResearchStep(id, step);
            }
        };
        callbacks.onCancel = [this] {
            if (m_engine) {
                m_engine->cancelWebDeepResearch();
            }
        };
        callbacks.onSkip = [this] {
            if (m_engine) {
                m_engine->skipRemainingResearchSteps();
            }
        };
    }
    card = new ResearchProgressWidget(std::move(inputs), std::move(callbacks), m_clock, viewport());
    card->hide();
    return card;
}

// Runs on each state change of the engine, whatever caused it, so it first compares and touches
// only the cards whose live copy differs.
void ChatList::engineChanged() {
    bool changed = false;
    for (const ChatListItems::Item& item : m_items) {
        if (item.kind != ChatListItems::Kind::progress) {
            continue;
        }
        const QString& id = m_messages.at(item.index).id;
        const std::optional<UnifiedChatMessageModel> live = liveCopy(id);
        const std::optional<UnifiedChatMessageModel> shown = m_liveShown.value(id);
        // Only the presence of a live copy, its metadata and its timestamp count; a change in
        // another field alone does not refresh the card.
        const bool same =
            live.has_value() == shown.has_value() &&
            (!live || (live->metadata == shown->metadata && live->timestamp == shown->timestamp));
        if (same) {
            continue;
        }
        const QJsonObject metadata = live ? live->metadata.value_or(QJsonObject()) : QJsonObject();
        logDebug(QStringLiteral("🔄 Research Widget: Detected update for message ") + id);
        logDebug(QStringLiteral("   - Current step index: ") +
                 metadata.value(QLatin1String(ResearchVocabulary::kCurrentStepIndex)).toVariant().toString());
        logDebug(
            QStringLiteral("   - Current step content length: ") +
            QString::number(
                metadata.value(QLatin1String(ResearchVocabulary::kCurrentStepContent)).toString().size()));
        logDebug(QStringLiteral("   - WebSocket response: ") +
                 (metadata.contains(QLatin1String(ResearchVocabulary::kWebsocketRawResponse))
                      ? QStringLiteral("true")
                      : QStringLiteral("false")));
        // Updates the card and also records the new copy in m_liveShown, so the same state is not
        // taken for a change next time.
        progressFor(item.index);
        changed = true;
    }
    if (changed) {
        layoutRows();
    }
}

void ChatList::setHeader(QWidget* header) {
    if (m_header == header) {
        return;
    }
    // The list owns its header, so a replaced one is deleted here; deleting null does nothing.
    delete m_header;
    m_header = header;
    if (m_header) {
        m_header->setParent(viewport());
        m_header->show();
    }
    // The header's height shifts the top of each row, so the offsets come before the layout.
    recomputeOffsets();
    layoutRows();
}

void ChatList::setFooter(QWidget* footer) {
    if (m_footer == footer) {
        return;
    }
    delete m_footer;
    m_footer = footer;
    if (m_footer) {
        m_footer->setParent(viewport());
        m_footer->show();
    }
    // The footer moves no row but adds 120 to the content height, so the scroll range has to be
    // set again.
    recomputeOffsets();
    layoutRows();
}

void ChatList::scrollToEnd() {
    // Measure from the end upwards until a viewport is filled, so the end lands exactly.
    int covered = 0;
    const int page = viewport()->height();
    // Two viewport heights exceed the page and the half page of overscan above it, so the layout
    // that follows meets bubbles with known heights and the end does not shift.
    for (qsizetype i = m_rows.size() - 1; i >= 0 && covered < page * 2; --i) {
        if (m_items.at(i).kind == ChatListItems::Kind::hidden) {
            continue;
        }
        m_rows[i].height = measure(i);
        m_rows[i].measured = m_items.at(i).kind == ChatListItems::Kind::bubble;
        covered += m_rows[i].height + kItemGap;
    }
    recomputeOffsets();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    layoutRows();
    Q_EMIT scrolled();
}

int ChatList::distanceFromBottom() const {
    return std::max(0, contentHeight() - verticalScrollBar()->value() - viewport()->height());
}

QRect ChatList::itemGeometry(qsizetype index) const {
    if (index < 0 || index >= m_rows.size() || m_items.at(index).kind == ChatListItems::Kind::hidden) {
        return {};
    }
    return {0, m_tops.at(index), rowWidth(), m_rows.at(index).height};
}

QWidget* ChatList::rowWidget(qsizetype index) const {
    return m_realised.value(index);
}

int ChatList::rowWidgetCount() const {
    return int(m_realised.size());
}

void ChatList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Before the first show layoutRows() returned early and the width may not have been the real
    // one, so the rows are built again.
    rebuildRows();
    layoutRows();
}

void ChatList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Checked before the rows are rebuilt, since that changes the range. A list resting at its end
    // stays there, even when new line breaks alter the height.
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum() && contentHeight() > 0;
    rebuildRows();
    if (atEnd) {
        scrollToEnd();
    } else {
        layoutRows();
    }
}

// Called by QAbstractScrollArea when the scroll bar's value changes. The deltas are not needed,
// because layoutRows() places the widgets from the bar's absolute value.
void ChatList::scrollContentsBy(int dx, int dy) {
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    layoutRows();
    Q_EMIT scrolled();
}

bool ChatList::viewportEvent(QEvent* event) {
    // Qt sends this event to the parent when a child's size hint changes. Requests that arrive
    // during a layout are skipped, as that layout is already placing the rows.
    if (event->type() == QEvent::LayoutRequest && !m_laying) {
        // A card changed its size (a step was picked, the run moved on): place the rows again.
        recomputeOffsets();
        layoutRows();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
