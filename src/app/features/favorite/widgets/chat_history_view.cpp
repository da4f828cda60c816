/*
 * Turns each cubit state into one of two stacked pages and, on the main page, into either an empty
 * box, a no-match box or a column of cards. State flows one way: taps, searches and deletions go
 * to the cubit, and its stateChanged signal brings the result back through render(). The header
 * and the filter bar are not part of the scrolled column; they float above it, while spacer
 * widgets in the column reserve their room. placePinned() keeps the bar aligned with its spacer
 * and runs after scrolling, resizing, layout changes, theming and rendering.
 */
#include "features/favorite/widgets/chat_history_view.h"

#include "core/errors/detached_task.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/favorite/widgets/chat_history_list_item.h"
#include "features/favorite/widgets/chat_history_stats_line.h"
#include "features/favorite/widgets/chat_search_field.h"
#include "features/favorite/widgets/filter_and_sort_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/enums/message_type.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/pull_to_refresh.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_loading.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Also enters the minimum heights worked out in placePinned(), so the layout margins and those
// sums must change together.
constexpr int kHistoryPageMargin = 16;
// The dialog answers with these ids, not with the translated button texts, so the comparison in
// confirmDelete() holds in every language.
constexpr char kDeleteChatAction[] = "delete";
constexpr char kCancelDeleteAction[] = "cancel";

}  // namespace

ChatHistoryView::ChatHistoryView(std::shared_ptr<ChatHistoryCubit> cubit, const Clock& clock, QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)), m_clock(clock) {
    setObjectName(QStringLiteral("chatHistoryView"));
    // A click on the view gives it the keyboard focus, so that F5 reaches keyPressEvent().
    setFocusPolicy(Qt::ClickFocus);
    AccessibleControl::describe(this, QAccessible::Pane);
    m_pages = new QStackedLayout(this);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("chatHistoryLoading"));
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("chatHistorySpinner"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);

    m_main = new QWidget(this);
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    ZunoHeader::Options header;
    header.imageUrl = AppConfig::current().value(ConfigKeys::kChatHistoryEmojiUrl);
    m_header = new ZunoHeader(header, m_main);
    m_header->setObjectName(QStringLiteral("chatHistoryHeader"));
    // The title is set only through this callback, as the header options above carry just the
    // image.
    new LocalizationWatch(m_header, [this] { m_header->setTitle(AppLocalizations::of(this).chatHistory()); });

    m_scroll = new QScrollArea(m_main);
    m_scroll->setObjectName(QStringLiteral("chatHistoryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_header->attachTo(m_scroll);
    mainColumn->addWidget(m_scroll, 1);
    // The header floats over the top of the list, so folding it never changes the list's height.
    m_header->raise();

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("chatHistoryContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    // Keeps the first rows clear of the floating header while the list is at its top.
    m_headerSpace = new QWidget(m_content);
    m_headerSpace->setFixedHeight(ZunoHeader::kExpandedHeight);
    column->addWidget(m_headerSpace);
    // Makes a hidden holder with page margins on three sides. The message boxes are created later,
    // in render(), and this gives each a fixed place in the column.
    const auto boxSlot = [this](const char* name) {
        auto* slot = new QWidget(m_content);
        slot->setObjectName(QString::fromLatin1(name));
        auto* margins = new QVBoxLayout(slot);
        margins->setContentsMargins(kHistoryPageMargin, kHistoryPageMargin, kHistoryPageMargin, 0);
        slot->hide();
        return slot;
    };
    m_emptySlot = boxSlot("chatHistoryEmptySlot");
    column->addWidget(m_emptySlot);
    // The cubit's query only seeds the field; from then on text travels from the field to the
    // cubit.
    m_search = new ChatSearchField([this](const QString& query) { m_cubit->searchChats(query); },
                                   m_cubit->state().searchQuery, m_content);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kHistoryPageMargin, 0, kHistoryPageMargin, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addSpacing(12);
    m_pinnedSlot = new QWidget(m_content);
    m_pinnedSlot->setObjectName(QStringLiteral("pinnedHeaderSlot"));
    column->addWidget(m_pinnedSlot);
    m_noMatchSlot = boxSlot("chatHistoryNoMatchSlot");
    column->addWidget(m_noMatchSlot);
    m_cardsBox = new QWidget(m_content);
    m_cardsLayout = new QVBoxLayout(m_cardsBox);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(0);
    column->addWidget(m_cardsBox);
    column->addStretch(1);
    m_scroll->setWidget(m_content);

    // The pinned header lies over the list: it follows its slot and stops at the top edge.
    m_pinned = new QWidget(m_scroll->viewport());
    m_pinned->setObjectName(QStringLiteral("pinnedHeader"));
    m_pinned->setAttribute(Qt::WA_StyledBackground);
    auto* pinnedColumn = new QVBoxLayout(m_pinned);
    pinnedColumn->setContentsMargins(kHistoryPageMargin, 0, kHistoryPageMargin, 0);
    pinnedColumn->setSpacing(0);
    m_controls = new FilterAndSortControls(m_cubit, m_pinned);
    pinnedColumn->addWidget(m_controls);
    pinnedColumn->addSpacing(6);
    m_stats = new ChatHistoryStatsLine(*m_cubit, m_pinned);
    pinnedColumn->addWidget(m_stats);
    pinnedColumn->addSpacing(12);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatHistoryView::placePinned);
    // The range changes when the content or the viewport changes height, which can move the slot
    // without any scrolling.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ChatHistoryView::placePinned);
    // Neither widget reports its size or layout changes by a signal, so eventFilter() watches
    // both.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);

    m_pages->addWidget(m_main);
    m_pull = new PullToRefresh(m_scroll, [this] { refresh(); });

    // The signal covers later changes only, hence the direct render() for the state the cubit
    // already holds.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, &ChatHistoryView::render);
    render();
    applyTheme();
}

ChatHistoryView::~ChatHistoryView() = default;

// Reads the cards back from the layout, which makes the layout the only record of their order;
// items that hold no card are skipped.
QList<ChatHistoryListItem*> ChatHistoryView::cards() const {
    QList<ChatHistoryListItem*> shown;
    for (int i = 0; i < m_cardsLayout->count(); ++i) {
        if (auto* card = qobject_cast<ChatHistoryListItem*>(m_cardsLayout->itemAt(i)->widget())) {
            shown.append(card);
        }
    }
    return shown;
}

void ChatHistoryView::render() {
    const ChatHistoryState& state = m_cubit->state();
    // Returns before touching the cards, so a reload that ends with an equal list finds them still
    // in place and rebuildCards() keeps them.
    if (state.isLoading) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    m_pages->setCurrentWidget(m_main);
    const bool nothingSaved = state.savedChatHistories.isEmpty();
    m_header->setVisible(!nothingSaved);
    m_headerSpace->setVisible(!nothingSaved);
    m_search->setVisible(!nothingSaved);
    m_pinnedSlot->setVisible(!nothingSaved);
    m_pinned->setVisible(!nothingSaved);
    // The empty box fills the view exactly; it is still pulled down to refresh.
    m_scroll->setVerticalScrollBarPolicy(nothingSaved ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (nothingSaved) {
        // A failed load lists nothing too: then the box says why instead of claiming there are no chats.
        const QString message =
            state.errorMessage.isEmpty() ? kitTexts(this).nothingToShow() : state.errorMessage;
        // The box takes its message at construction, so a new message means a new box; with the
        // same message the old one stays. Deleting a null pointer on the first pass is harmless.
        if (!m_empty || m_emptyMessage != message) {
            delete m_empty;
            m_emptyMessage = message;
            m_empty = new EmptyStateWidget(message, 24, true, m_emptySlot);
            m_empty->setObjectName(QStringLiteral("chatHistoryEmpty"));
            m_emptySlot->layout()->addWidget(m_empty);
        }
        m_emptySlot->show();
        // Drops cards left from an earlier state, for instance after the last chat was deleted.
        rebuildCards({});
        placePinned();
        return;
    }
    m_emptySlot->hide();
    m_controls->render();
    m_stats->render();
    // An empty filtered list is not enough for this box: its text names the search query, so there
    // has to be one.
    const bool noMatch = !state.searchQuery.isEmpty() && state.filteredChatHistories.isEmpty();
    if (noMatch) {
        if (!m_noMatch || m_noMatchQuery != state.searchQuery) {
            delete m_noMatch;
            m_noMatchQuery = state.searchQuery;
            m_noMatch = new EmptyStateWidget(kitTexts(this).noChatsFoundMatching(state.searchQuery), 24, true,
                                             m_noMatchSlot);
            m_noMatch->setObjectName(QStringLiteral("chatHistoryNoMatch"));
            m_noMatchSlot->layout()->addWidget(m_noMatch);
        }
        m_noMatchSlot->show();
        rebuildCards({});
    } else {
        m_noMatchSlot->hide();
        if (state.hasActiveFilters()) {
            rebuildCards(state.filteredChatHistories);
        } else {
            // No filter keeps every chat, in the order the sort chips ask for.
            QList<ChatHistory> chats = state.savedChatHistories;
            // Sorts a local copy; the cubit's saved list keeps its own order.
            ChatHistoryCubit::sortHistories(chats, state.sortCriteria, state.sortAscending);
            rebuildCards(chats);
        }
    }
    // Comes last because the rows shown or hidden above shift the slot that the bar follows.
    placePinned();
}

// Replaces all cards at once, but only if the list differs from the one shown. State changes that
// leave the list equal thus keep the existing widgets, along with whatever a card is doing, such
// as being slid aside.
void ChatHistoryView::rebuildCards(const QList<ChatHistory>& shown) {
    // The optional tells "nothing built yet" from "built with an empty list"; only the second can
    // match an empty list and return here.
    if (m_shownChats && *m_shownChats == shown) {
        return;
    }
    m_shownChats = shown;
    // takeAt() hands the layout item over to the caller and leaves the widget alone, so both are
    // deleted here, the widget first because it is reached through the item.
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ChatHistory& chat : shown) {
        // The callback outlives this loop, so it captures a copy of the id and not the loop's
        // reference.
        const QString chatId = chat.chatId;
        auto* card = new ChatHistoryListItem(
            chat, [this, chatId] { openChat(chatId); }, m_clock, m_cardsBox);
        // The raw card pointer is good while the signal is being emitted, since the card is the
        // sender; the QPointer made from it covers the time after that.
        connect(card, &ChatHistoryListItem::dismissRequested, this,
                [this, card] { detach(confirmDelete(QPointer<ChatHistoryListItem>(card))); });
        m_cardsLayout->addWidget(card);
    }
}

// Sizes the message boxes and lays the header and the filter bar over the list. It can be called
// at any time and as often as needed, as it works everything out from the current geometry.
void ChatHistoryView::placePinned() {
    const int viewportHeight = m_scroll->viewport()->height();
    if (m_empty && m_emptySlot->isVisible()) {
        // A viewport 600 high gives the box at least 600 - 48 - 12 = 540; qMax keeps a very small
        // viewport from asking for a negative height.
        m_empty->setMinimumHeight(qMax(0, viewportHeight - 3 * kHistoryPageMargin - 12));
    }
    // isVisible() is also false while a parent is hidden, so the bar is not placed while the
    // loading page is up.
    if (!m_pinned->isVisible()) {
        return;
    }
    const int width = m_scroll->viewport()->width();
    // A layout without height-for-width answers -1, and then the size hint counts. A natural
    // height of 250 is cut to kPinnedMaxExtent, 220.
    const int height = qMin(kPinnedMaxExtent, m_pinned->layout()->heightForWidth(width) > 0
                                                  ? m_pinned->layout()->heightForWidth(width)
                                                  : m_pinned->sizeHint().height());
    // Setting the height causes a layout request on m_content, which eventFilter() turns into
    // another call of this method. The comparison ends that round trip.
    if (m_pinnedSlot->height() != height) {
        m_pinnedSlot->setFixedHeight(height);
    }
    if (m_noMatch && m_noMatchSlot->isVisible()) {
        const int below = m_pinnedSlot->y() + height;
        // The box takes what is left under the slot: with a viewport of 600 and the slot ending at
        // 300 that is 600 - 300 - 32 = 268. If the slot ends at 450, only 118 would remain and the
        // minimum of 120 applies.
        m_noMatch->setMinimumHeight(qMax(120, viewportHeight - below - 2 * kHistoryPageMargin));
    }
    // No layout manages the header, so its width has to follow the page here; its height is left
    // as it is.
    m_header->setGeometry(0, 0, m_main->width(), m_header->height());
    // Pinned below whatever of the floating header shows.
    const int top = m_pinnedSlot->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
    // Say the slot starts at y 180 and 48 pixels of the header show. Scrolled by 100, the bar sits
    // at 80 with its slot; scrolled by 200, the slot is at -20 and the bar stays at 48.
    m_pinned->setGeometry(0, qMax(m_header->isVisible() ? m_header->visibleExtent() : 0, top), width, height);
    m_pinned->raise();
}

// Pulling down and F5 both end here. The task is started and not awaited; its outcome is seen
// through the cubit's state.
void ChatHistoryView::refresh() {
    detach(m_cubit->refreshFromStorage());
}

void ChatHistoryView::openChat(const QString& chatId) {
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->pushNamed(MainRouteName::chatHistoryDetail, {{QStringLiteral("chatId"), chatId}});
    }
}

// Asks first, then deletes, suspending at both steps. Meanwhile the view may be destroyed or the
// cards rebuilt, so both are held by QPointer and checked after a suspension before they are used.
// The card is passed by value so that the pointer lives in the coroutine itself.
QCoro::Task<> ChatHistoryView::confirmDelete(QPointer<ChatHistoryListItem> card) {
    QPointer<ChatHistoryView> self(this);
    if (!card) {
        co_return;
    }
    // Copied before the first suspension, so the deletion works even if the card is gone by then.
    const QString chatId = card->chat().chatId;
    const AppLocalizations& texts = kitTexts(this);
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("deleteChatDialog");
    options.iconGlyph = QStringLiteral("!");
    options.iconRole = QStringLiteral("warning");
    options.title = texts.deleteChatHistoryTitle();
    options.actions = {{QString::fromLatin1(kCancelDeleteAction), texts.cancelAction()},
                       {QString::fromLatin1(kDeleteChatAction), texts.deleteAction(),
                        ZunoContextExtension::colorScheme(this).error}};
    auto* dialog = new ZunoAlertDialog(options);
    dialog->addText(texts.deleteChatHistoryContent());
    // Both outcomes are fetched up front, which spares a lookup through the view after the waits.
    const QString deleted = texts.deleteChatHistorySuccess();
    const QString failed = texts.deleteChatHistoryFailed();
    const QString answer = co_await Dialogs::show(this, dialog);
    if (!self) {
        co_return;
    }
    // Any answer other than the delete id counts as a refusal, and the card slides back into its
    // row.
    if (answer != QLatin1String(kDeleteChatAction)) {
        if (card) {
            card->slideBack();
        }
        co_return;
    }
    // Takes the card out of sight at once, without waiting for the cubit to finish.
    if (card) {
        card->hide();
    }
    // The local shared pointer keeps the cubit alive while deleteChat() runs, even if the view and
    // its own pointer go away.
    const std::shared_ptr<ChatHistoryCubit> cubit = m_cubit;
    const bool ok = co_await cubit->deleteChat(chatId);
    if (!self) {
        co_return;
    }
    GlobalMessageService::show(ok ? MessageType::success : MessageType::error, ok ? deleted : failed);
    // A hidden card does not come back by itself: with an unchanged list rebuildCards() returns
    // early, so it is shown again here. The pointer is null if the list was rebuilt in the
    // meantime.
    if (!ok && card) {
        // Nothing was deleted, so the chat stays listed.
        card->slideBack();
        card->show();
    }
}

void ChatHistoryView::applyTheme() {
    // The bar needs a background of its own because cards scroll beneath it. The object name in
    // the selector keeps that background off its child widgets.
    m_pinned->setStyleSheet(
        QStringLiteral("QWidget#pinnedHeader { background: %1; }")
            .arg(ZunoContextExtension::scaffoldBackgroundColor(this).name(QColor::HexArgb)));
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches automatic filling on for its widget, so it is switched off
    // again for the page to show through.
    m_content->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#chatHistoryScroll { background: transparent; }"));
    // A theme can change the fonts, and with them the height of the bar.
    placePinned();
}

void ChatHistoryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    ZunoWidget::keyPressEvent(event);
}

// Only observes: the event still goes on to the watched widget, unless the base class decides
// otherwise.
bool ChatHistoryView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_scroll->viewport() || watched == m_content) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placePinned();
    }
    return ZunoWidget::eventFilter(watched, event);
}
