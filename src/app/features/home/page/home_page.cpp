/*
 * Builds the chat screen from three nested widgets. HomePage puts the persona and context holders
 * in scope and wraps HomeView in a scaffold; HomeView listens to the engine and the personas,
 * shows the spinner or the chat area, and keeps the input bar on the bottom edge.
 * AssistantHomeContent receives the engine's states through showState and swaps between an empty
 * state and the chat. A tapped tab goes the other way, into the engine, and its effect comes back
 * as a new state.
 */
#include "features/home/page/home_page.h"

#include "features/home/chat/chat_list.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/clear_chat_header_button.h"
#include "features/home/widgets/empty_ask_chat_state.h"
#include "features/home/widgets/empty_imagine_chat_state.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/persona/persona_header.h"

#include "core/state/cubit_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/frame_ticker.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/tab_controller.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the tab bar, the editor button and the top of the empty area, so the three move
// together when it changes.
constexpr int kHomeTabsTop = 12;
// The tab shell floats its menu button over the page's top left corner, 12 from the edges and 36 high;
// the Write chat's persona bar starts below it rather than under it.
constexpr int kWriteHeaderTop = 48;

// Mix has no tab of its own and sits on Write's. The way back is therefore not exact: mix gives 2,
// and modeOfTabIndex(2) gives write.
int tabIndexOfMode(ChatMode mode) {
    switch (mode) {
        case ChatMode::imagine:
            return 1;
        case ChatMode::write:
        case ChatMode::mix:
            return 2;
        case ChatMode::ask:
            break;
    }
    return 0;
}

ChatMode modeOfTabIndex(int index) {
    switch (index) {
        case 1:
            return ChatMode::imagine;
        case 2:
            return ChatMode::write;
        default:
            return ChatMode::ask;
    }
}

// The empty state sits centred in the area, at most 700 wide, and scrolls when taller than it.
class CentredColumn : public QWidget {
public:
    // The child's stretch of 100 lets it take the width first, and the side stretches share what
    // is left beyond maxWidth. With a maxWidth of 700, an area 1000 wide gives 150 on both sides,
    // and one 500 wide is filled by the child.
    CentredColumn(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        child->setMaximumWidth(maxWidth);
        row->addWidget(child, 100);
        row->addStretch();
    }
};

}  // namespace

// ---- AssistantHomeContent --------------------------------------------------------------------------------

AssistantHomeContent::AssistantHomeContent(const HomePageDependencies& dependencies, QWidget* parent)
    : ZunoWidget(parent), m_dependencies(dependencies) {
    setObjectName(QStringLiteral("assistantHomeContent"));
    const ChatMode mode = m_dependencies.home->state().chatMode;
    // The tabs start on the engine's current mode, and the signal is connected after that, so
    // building the page sends no mode switch.
    m_tabs = new TabController(3, tabIndexOfMode(mode), this);
    connect(m_tabs, &TabController::indexChanged, this, &AssistantHomeContent::onTabChanged);

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("emptyStateScroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width; at its own size it would not be centred, and
    // with the horizontal bar off a wide one could be cut off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // It only lays out the empty state, whose own controls take the focus, and it scrolls to the focused
    // one; on the Tab way it would be a stop a screen reader has nothing to say about.
    area->setFocusPolicy(Qt::NoFocus);
    m_emptyArea = area;

    Clock* clock = m_dependencies.clock;
    m_chatList = new ChatList(m_dependencies.home.get(), ChatList::Options(), clock, this);
    m_chatList->setObjectName(QStringLiteral("homeChatList"));
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("homeChatFooter"));
    m_chatList->setFooter(footer);

    // One empty label for each of the controller's three tabs; the watch's callback below puts in
    // the translated ones.
    const QStringList untranslated(3, QString());
    // The clock is passed on only when there is one; otherwise the bar falls back on its own
    // default argument.
    m_tabBar = clock != nullptr ? new CustomTabBar(m_tabs, untranslated, this, *clock)
                                : new CustomTabBar(m_tabs, untranslated, this);
    m_tabBar->setObjectName(QStringLiteral("homeModeTabs"));
    new LocalizationWatch(m_tabBar, [this] {
        const AppLocalizations& texts = AppLocalizations::of(m_tabBar);
        // The order must match tabIndexOfMode: ask is 0, imagine 1, write 2.
        m_tabBar->setLabels({texts.ask(), texts.imagine(), texts.write()});
    });

    ZunoIconButton::Options editor;
    editor.icon = ZunoGlyph::expand;
    // The editor writes as the persona selected here, so it gets this page's persona holder.
    editor.onPressed = [this] {
        if (ZunoRouter* router = ZunoRouter::of(this)) {
            router->push(QStringLiteral("/editor"), QVariant::fromValue(m_dependencies.personas));
        }
    };
    m_editorButton = new ZunoIconButton(editor, this);
    m_editorButton->setObjectName(QStringLiteral("openEditorButton"));
    new LocalizationWatch(m_editorButton, [this] {
        m_editorButton->setToolTip(AppLocalizations::of(m_editorButton).openEditor());
    });
    // The button exists from here on, so its icon can be coloured. The null check in applyTheme
    // covers a call made before this point.
    applyTheme();

    m_scroll = std::make_unique<FrameTicker>(
        clock != nullptr ? *clock : Clock::system(),
        [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) { onScrollFrame(elapsed); });
}

// Defined here because the header only forward-declares FrameTicker, and the unique_ptr needs the
// full type to delete it.
AssistantHomeContent::~AssistantHomeContent() = default;

QWidget* AssistantHomeContent::editorButton() const {
    return m_editorButton;
}

void AssistantHomeContent::applyTheme() {
    if (m_editorButton != nullptr) {
        const QColor icon = ZunoContextExtension::colorScheme(this).onSurface;
        m_editorButton->setIconColor(m_editorButton->isEnabled() ? icon : withOpacity(icon, 0.38));
    }
}

// Brings the tabs in step first, then shows the empty state or the chat. Scrolling is left to the
// event loop's next turn, after the list has been given its messages and shown.
void AssistantHomeContent::showState(const HomeState& state) {
    const bool firstShow = !m_hasShown;
    m_hasShown = true;
    // Tab indices are compared rather than modes, so mix counts as in step with the Write tab and
    // causes no move.
    if (!m_syncingTabs && tabIndexOfMode(state.chatMode) != m_tabs->index()) {
        moveTabsTo(state.chatMode);
    }
    if (state.unifiedMessages.isEmpty()) {
        showEmptyState(state.chatMode);
        return;
    }
    // Whether the reader is at the bottom is judged on the layout from before the new content.
    const bool wasAtBottom = m_chatList->isVisible() && m_chatList->isAtBottom(kFollowWithinPixels);
    // Read before showChat, which shows the list. isVisible is also false while a parent is
    // hidden, so that case counts as opening the chat too.
    const bool chatWasHidden = !m_chatList->isVisible();
    showChat(state.unifiedMessages, state.chatMode);
    if (firstShow || chatWasHidden) {
        // A chat opened with messages shows its newest at once.
        QTimer::singleShot(0, m_chatList, [this] { scrollToBottom(false); });
    } else if (wasAtBottom) {
        // The list is the timer's context, so the call is dropped if the list is destroyed first.
        // A reader who had scrolled up reaches neither branch and keeps their place.
        QTimer::singleShot(0, m_chatList, [this] { scrollToBottom(true); });
    }
}

// Turns a tap into a mode switch. A tap on the second tab gives index 1 and so imagine; when the
// engine's state arrives with that mode, showState finds the index already equal and the exchange
// ends.
void AssistantHomeContent::onTabChanged(int index) {
    if (m_syncingTabs) {
        return;
    }
    m_dependencies.home->switchToChatMode(modeOfTabIndex(index));
}

// The flag is up just while animateTo runs, so it catches an indexChanged emitted inside that
// call, not one sent later.
void AssistantHomeContent::moveTabsTo(ChatMode mode) {
    // A move made for the engine is not a tap: the tabs must not send it back as a second switch.
    m_syncingTabs = true;
    m_tabs->animateTo(tabIndexOfMode(mode));
    m_syncingTabs = false;
}

void AssistantHomeContent::showEmptyState(ChatMode mode) {
    m_chatList->hide();
    m_emptyArea->show();
    m_tabBar->show();
    m_editorButton->setVisible(mode == ChatMode::write);
    // The empty state is rebuilt only when there is none or the mode differs; otherwise the
    // widgets, and whatever they hold, stay.
    if (!m_emptyState || m_emptyStateMode != mode) {
        // The cast holds because the constructor stores a QScrollArea in this QWidget pointer.
        auto* scroll = static_cast<QScrollArea*>(m_emptyArea);
        // takeWidget hands the old column to the caller, who must delete it. deleteLater waits for
        // the event loop, since the mode change may come from a control inside that column whose
        // handler is still running; setWidget would delete an old widget at once.
        QWidget* previous = scroll->takeWidget();
        if (previous != nullptr) {
            previous->deleteLater();
        }
        QWidget* state = nullptr;
        switch (mode) {
            case ChatMode::imagine:
                state = new EmptyImagineChatState(m_dependencies.home);
                break;
            case ChatMode::write:
                state = new EmptyWriteChatState(m_dependencies.home, m_dependencies.personas,
                                                m_dependencies.contexts);
                break;
            // Mix gets Ask's empty state, although its tab is Write's.
            case ChatMode::ask:
            case ChatMode::mix: {
                Clock* clock = m_dependencies.clock;
                state = clock != nullptr
                            ? new EmptyAskChatState(m_dependencies.home, m_dependencies.attachments, nullptr,
                                                    *clock, m_dependencies.launcher)
                            : new EmptyAskChatState(m_dependencies.home, m_dependencies.attachments, nullptr,
                                                    Clock::system(), m_dependencies.launcher);
                break;
            }
        }
        // Points at the state itself, not at the column around it. The column owns the state, so
        // deleting it takes the state along, and the QPointer then becomes null.
        m_emptyState = state;
        m_emptyStateMode = mode;
        auto* centred = new CentredColumn(state, kMaxEmptyStateWidth, nullptr);
        centred->setAutoFillBackground(false);
        scroll->setWidget(centred);
        // QScrollArea::setWidget turns the widget's autoFillBackground on, so it has to be turned
        // off again afterwards, or the column would paint its own background over the page's.
        centred->setAutoFillBackground(false);
    }
    placeChildren();
}

void AssistantHomeContent::showChat(const QList<UnifiedChatMessageModel>& messages, ChatMode mode) {
    m_emptyArea->hide();
    m_tabBar->hide();
    m_editorButton->hide();
    if (QWidget* previous = static_cast<QScrollArea*>(m_emptyArea)->takeWidget()) {
        previous->deleteLater();
    }
    // Cleared by hand because deleteLater leaves the widget alive until the event loop runs, and
    // emptyState() must be null as soon as the chat shows.
    m_emptyState = nullptr;
    m_emptyStateMode.reset();
    // Every mode but Write shares one header, so a running chat that goes from ask to imagine
    // keeps the header it has.
    const ChatMode headerMode = mode == ChatMode::write ? ChatMode::write : ChatMode::ask;
    // The header is rebuilt when its kind changes or the list was hidden. New messages in a
    // visible chat leave it alone.
    if (m_headerMode != headerMode || !m_chatList->isVisible()) {
        m_chatList->setHeader(chatHeader(headerMode));
        m_headerMode = headerMode;
    }
    m_chatList->setMessages(messages);
    m_chatList->show();
    placeChildren();
}

// Builds a header without a parent, which showChat hands to the list. Write's has the persona bar
// above the clear button; the other has the clear button alone.
QWidget* AssistantHomeContent::chatHeader(ChatMode mode) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("homeChatHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (mode == ChatMode::write) {
        column->addSpacing(kWriteHeaderTop);
        column->addWidget(new PersonaHeader(m_dependencies.personas, m_dependencies.contexts, header));
    }
    Clock* clock = m_dependencies.clock;
    auto* clear = clock != nullptr ? new ClearChatHeaderButton(m_dependencies.home, header, *clock)
                                   : new ClearChatHeaderButton(m_dependencies.home, header);
    column->addWidget(clear, 0, Qt::AlignHCenter);
    return header;
}

void AssistantHomeContent::scrollToBottom(bool animated) {
    // The call comes from a timer, and by then the chat may have been cleared or the page hidden.
    if (!m_chatList->isVisible()) {
        return;
    }
    // Stops a scroll still under way before either kind of move. Its next frame would otherwise
    // pull the view back after a jump; a new animation starts from wherever the view has got to.
    m_scroll->stop();
    if (!animated) {
        m_chatList->scrollToEnd();
        return;
    }
    m_scrollFrom = m_chatList->verticalScrollBar()->value();
    m_scroll->start();
}

void AssistantHomeContent::onScrollFrame(std::chrono::milliseconds elapsed) {
    static const QEasingCurve easeOutCubic(QEasingCurve::OutCubic);
    // A late frame is capped at 1, so the last step lands exactly on the end: 300 ms of the 250
    // still gives 1.
    const double t = std::min(1.0, double(elapsed.count()) / kScrollMs);
    // The end may grow while the view moves, as an answer is written; the view heads for the end as it is.
    QScrollBar* bar = m_chatList->verticalScrollBar();
    // From 200 with the end at 600, halfway in time (125 ms) the curve gives 0.875 and the view
    // stands at 550. Had the end grown to 680 by then, it would stand at 620.
    bar->setValue(m_scrollFrom + qRound((bar->maximum() - m_scrollFrom) * easeOutCubic.valueForProgress(t)));
    if (t >= 1) {
        m_scroll->stop();
    }
}

void AssistantHomeContent::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placeChildren();
}

// The children overlap, so they are placed by hand rather than by a layout. At 800 by 700 the chat
// gets a height of 580, and the empty area runs from 12 down to the same bottom edge. A page
// shorter than the clearance gives a height of 0, not a negative one.
void AssistantHomeContent::placeChildren() {
    // The bottom of the area stays clear for the input bar that floats over it.
    const QRect area(0, 0, width(), std::max(0, height() - kInputBarClearance));
    m_chatList->setGeometry(area);
    // The empty states leave room at their top for the tabs floating over it.
    m_emptyArea->setGeometry(area.adjusted(0, kHomeTabsTop, 0, 0));
    const int tabHeight = m_tabBar->sizeHint().height();
    m_tabBar->setGeometry(0, kHomeTabsTop, width(), tabHeight);
    const int editorSide = qRound(m_editorButton->boxSide());
    m_editorButton->setGeometry(width() - 12 - editorSide, kHomeTabsTop, editorSide, editorSide);
    // The order matters: the tab bar spans the full width, so the editor button has to be raised
    // after it to stay visible and clickable in the corner.
    m_tabBar->raise();
    m_editorButton->raise();
}

// ---- HomeView --------------------------------------------------------------------------------------------

HomeView::HomeView(HomePageDependencies dependencies, std::optional<QString> text, QWidget* parent)
    : ZunoWidget(parent), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("homeView"));
    m_content = new AssistantHomeContent(m_dependencies, this);
    AIInput::Dependencies input;
    input.home = m_dependencies.home;
    input.attachments = m_dependencies.attachments;
    input.personas = m_dependencies.personas;
    input.contexts = m_dependencies.contexts;
    input.clock = m_dependencies.clock;
    m_input = new AIInput(input, std::move(text), this);
    m_loading = new ZunoLoading(std::nullopt, this);
    m_loading->setObjectName(QStringLiteral("homeLoading"));
    m_input->installEventFilter(this);

    connect(m_dependencies.home.get(), &CubitBase::stateChanged, this, &HomeView::onHomeState);
    connect(m_dependencies.personas.get(), &CubitBase::stateChanged, this, &HomeView::onPersonaState);
    // The signals report later changes, so the current states are taken in by hand once all the
    // child widgets exist.
    onHomeState();
    onPersonaState();
}

HomeView::~HomeView() = default;

void HomeView::onHomeState() {
    const HomeState& state = m_dependencies.home->state();
    const bool isError = state.status == ZunoStatus::error;
    // One toast for each turn into error, not one for every later state that still carries it.
    if (isError && !m_wasError) {
        GlobalMessageService::show(MessageType::error, state.error);
    }
    // Updated before the early return below, so that leaving the error is noted and the next
    // failure gets its own toast.
    m_wasError = isError;

    // The list is compared by address and length, without reading the messages. On the first call
    // m_lastStatus is empty and equals no status, so the first state always gets through.
    const bool changed = m_lastStatus != state.status || m_lastMode != state.chatMode ||
                         m_lastMessagesData != state.unifiedMessages.constData() ||
                         m_lastMessagesCount != state.unifiedMessages.size();
    if (!changed) {
        return;
    }
    m_lastStatus = state.status;
    m_lastMode = state.chatMode;
    m_lastMessagesData = state.unifiedMessages.constData();
    m_lastMessagesCount = state.unifiedMessages.size();

    const bool loading = state.status == ZunoStatus::loading;
    m_loading->setVisible(loading);
    m_content->setVisible(!loading);
    m_input->setVisible(!loading);
    // A loading state is not handed to the content. When loading ends, the changed status lets the
    // state of that moment through, messages included.
    if (!loading) {
        m_content->showState(state);
    }
    placeInput();
}

void HomeView::onPersonaState() {
    const PersonaState& personas = m_dependencies.personas->state();
    // The persona dialogs close before their change is stored; a failure is told here, once.
    const bool isError = personas.status == ZunoStatus::error;
    if (isError && !m_personasFailed) {
        GlobalMessageService::show(MessageType::error, personas.errorMessage.value_or(QString()));
    }
    m_personasFailed = isError;

    const std::optional<PersonaModel>& selected = personas.selectedPersona;
    const std::optional<QString> selectedId = selected ? std::optional<QString>(selected->id) : std::nullopt;
    // Only the id is compared, so other persona changes leave the active contexts as they are.
    // With nobody selected at the start, both sides are empty and the contexts stay untouched.
    if (selectedId == m_lastSelectedPersonaId) {
        return;
    }
    m_lastSelectedPersonaId = selectedId;
    // Cleared before filling, so the contexts of two personas never add up; deselecting a persona
    // leaves none.
    m_dependencies.contexts->clearContexts();
    if (selected) {
        for (const ContextModel& context : selected->contexts) {
            m_dependencies.contexts->addContext(context);
        }
    }
}

void HomeView::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The content takes the full area, under the input bar as well; it keeps its own lower part
    // clear.
    m_content->setGeometry(rect());
    const QSize spinner = m_loading->sizeHint();
    m_loading->setGeometry(
        QRect(QPoint((width() - spinner.width()) / 2, (height() - spinner.height()) / 2), spinner));
    placeInput();
}

bool HomeView::eventFilter(QObject* watched, QEvent* event) {
    // The bar sets its own height as it grows and shrinks; it stays on the bottom edge.
    if (watched == m_input && event->type() == QEvent::Resize) {
        placeInput();
    }
    return ZunoWidget::eventFilter(watched, event);
}

void HomeView::placeInput() {
    const int inputHeight = m_input->height();
    // Setting the geometry can resize the bar, which brings eventFilter back here within the call.
    // The comparison ends that loop once the bar is in place. In a view 700 high, a bar of 100
    // sits at 600.
    if (m_input->geometry() != QRect(0, height() - inputHeight, width(), inputHeight)) {
        m_input->setGeometry(0, height() - inputHeight, width(), inputHeight);
    }
    m_input->raise();
}

// ---- HomePage --------------------------------------------------------------------------------------------

HomePage::HomePage(HomePageDependencies dependencies, std::optional<QString> text, QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("homePage"));
    // The scope takes its pointers before the dependencies are moved into the view, and it is
    // there before the view's widgets are built.
    auto* scope = new CubitScope(this);
    scope->provide<PersonaCubit>(dependencies.personas, true);
    scope->provide<ContextCubit>(dependencies.contexts, true);
    // Created without a parent; it goes into the page as the scaffold's body.
    m_view = new HomeView(std::move(dependencies), std::move(text));
    ZunoScaffold::Options frame;
    frame.body = m_view;
    auto* scaffold = new ZunoScaffold(frame, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
}

HomePage::~HomePage() = default;
