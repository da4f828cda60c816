#pragma once

#include "core/enums/chat_mode.h"
#include "core/enums/zuno_status.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>

#include <memory>
#include <optional>

class AIInput;
class ChatList;
class Clock;
class ContextCubit;
class FileAttachmentCubit;
class HomeCubit;
class PersonaCubit;
class FrameTicker;
class TabController;
class UrlLauncher;
class ZunoIconButton;
class ZunoLoading;
struct HomeState;
struct UnifiedChatMessageModel;

/// What the home page works with: the app's chat engine and pending attachments, and the page's own
/// personas and knowledge contexts, which it closes when it goes.
struct HomePageDependencies {
    std::shared_ptr<HomeCubit> home;
    std::shared_ptr<FileAttachmentCubit> attachments;
    std::shared_ptr<PersonaCubit> personas;
    std::shared_ptr<ContextCubit> contexts;
    /// The system clock when null.
    Clock* clock = nullptr;
    /// The desktop's launcher when null.
    UrlLauncher* launcher = nullptr;
};

/// The chat area of the home page: while the chat is empty, the three mode tabs over the empty state of
/// the mode (and the editor button in Write mode); once it holds messages, the chat under its header.
/// The tabs and the engine's chat mode stay in step in both directions, and the view follows the newest
/// message while the reader is at the bottom.
class AssistantHomeContent : public ZunoWidget {
    Q_OBJECT

public:
    /// How close to the bottom the reader must be for the view to follow a new or growing message.
    static constexpr int kFollowWithinPixels = 8;
    static constexpr int kInputBarClearance = 120;
    static constexpr int kMaxEmptyStateWidth = 700;
    static constexpr int kScrollMs = 250;

    AssistantHomeContent(const HomePageDependencies& dependencies, QWidget* parent = nullptr);
    ~AssistantHomeContent() override;

    /// Shows `state`; called for every state that changes the status, the chat mode or the messages.
    void showState(const HomeState& state);

    TabController* tabController() const { return m_tabs; }
    QWidget* tabBar() const { return m_tabBar; }
    QWidget* editorButton() const;
    /// The empty state on show, null while the chat holds messages.
    QWidget* emptyState() const { return m_emptyState; }
    ChatList* chatList() const { return m_chatList; }

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTabChanged(int index);
    void moveTabsTo(ChatMode mode);
    void showEmptyState(ChatMode mode);
    void showChat(const QList<UnifiedChatMessageModel>& messages, ChatMode mode);
    QWidget* chatHeader(ChatMode mode);
    void scrollToBottom(bool animated);
    void onScrollFrame(std::chrono::milliseconds elapsed);
    void placeChildren();

    HomePageDependencies m_dependencies;
    TabController* m_tabs = nullptr;
    CustomTabBar* m_tabBar = nullptr;
    ZunoIconButton* m_editorButton = nullptr;
    QWidget* m_emptyArea = nullptr;
    QPointer<QWidget> m_emptyState;
    std::optional<ChatMode> m_emptyStateMode;
    ChatList* m_chatList = nullptr;
    std::optional<ChatMode> m_headerMode;
    std::unique_ptr<FrameTicker> m_scroll;
    int m_scrollFrom = 0;
    bool m_syncingTabs = false;
    bool m_hasShown = false;
};

/// The home page's view: the whole screen is a spinner while the engine loads; otherwise the chat area
/// with the input bar floating over its bottom. It shows the engine's failures as a toast once per turn
/// into error, and fills the active knowledge contexts from the selected persona.
class HomeView : public ZunoWidget {
    Q_OBJECT

public:
    HomeView(HomePageDependencies dependencies, std::optional<QString> text, QWidget* parent = nullptr);
    ~HomeView() override;

    AssistantHomeContent* content() const { return m_content; }
    AIInput* input() const { return m_input; }
    ZunoLoading* loading() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onHomeState();
    void onPersonaState();
    void placeInput();

    HomePageDependencies m_dependencies;
    AssistantHomeContent* m_content = nullptr;
    AIInput* m_input = nullptr;
    ZunoLoading* m_loading = nullptr;
    std::optional<ZunoStatus> m_lastStatus;
    std::optional<ChatMode> m_lastMode;
    // The message list last shown, by identity: the engine publishes a new list for every change to it.
    const UnifiedChatMessageModel* m_lastMessagesData = nullptr;
    qsizetype m_lastMessagesCount = -1;
    std::optional<QString> m_lastSelectedPersonaId;
    bool m_wasError = false;
    bool m_personasFailed = false;
};

/// The chat screen of the `/home` tab, with `text` as the input bar's first text. It provides its own
/// personas and knowledge contexts to everything on it.
class HomePage : public ZunoWidget {
    Q_OBJECT

public:
    HomePage(HomePageDependencies dependencies, std::optional<QString> text, QWidget* parent = nullptr);
    ~HomePage() override;

    HomeView* view() const { return m_view; }

private:
    HomeView* m_view = nullptr;
};
