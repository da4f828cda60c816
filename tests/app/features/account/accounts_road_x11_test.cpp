// Two accounts on one computer, in one run of the real App on the X server against the local backend and
// gateway, with clicks and keys sent through XTest: Ada chats and signs out, Ben signs in without a restart
// and sees nothing of hers (neither her chats nor her favourite models), and hers come back when she signs in
// again.

#include "app/features/home/home_road_fixture.h"

#include "core/state/cubit_scope.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/favorite/page/chat_history_page.h"
#include "features/favorite/widgets/chat_history_list_item.h"
#include "features/favorite/widgets/chat_history_view.h"
#include "features/home/cubit/home_cubit.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_alert_dialog.h"

#include "support/local_backend/local_backend.h"
#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"

#include <QLabel>

namespace {

const QString kAccountsRoadAdaPrompt = QStringLiteral("plan my rose garden");
const QString kAccountsRoadBenPrompt = QStringLiteral("list my groceries");

class AccountsRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_gateway.setCompletionHandler([](const QJsonObject& body) {
            return ScriptedReply::json(
                LocalGateway::completion(QStringLiteral("Noted."), body.value(u"model").toString()));
        });
        m_snapPrefix = QStringLiteral("accounts_road_");
    }

    template <typename Find>
    void click(Find find) {
        clickWithPointer(m_typist, find);
    }

    void activate() {
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    /// Types `prompt` into the chat input, sends it with Ctrl+Return and waits for the answer; then
    /// starts a new chat with "+", which keeps the finished one in the history.
    void chatAndStartAnew(const QString& prompt) {
        auto* input = find<AIInput>(QStringLiteral("aiInput"));
        ASSERT_NE(input, nullptr);
        ASSERT_NO_FATAL_FAILURE(activate());
        input->editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->editor()->hasFocus(); }));
        for (const QChar letter : prompt) {
            m_typist.typeLetter(letter.toLatin1());
        }
        ASSERT_TRUE(QTest::qWaitFor([input, &prompt] { return input->text() == prompt; }, kHomeRoadWaitMs))
            << input->text().toStdString();
        m_typist.chord(Keysym::kControlL, Keysym::kReturn);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const QList<ChatBubble*> shown = bubbles();
                return shown.size() == 2 && shown.last()->message().content == QStringLiteral("Noted.");
            },
            kHomeRoadWaitMs))
            << "no answer";
        // The send has ended, its saving included, once the field is empty.
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
        click([this] { return find(QStringLiteral("clearChatHeaderButton")); });
        ASSERT_TRUE(QTest::qWaitFor([this] { return bubbles().isEmpty(); }, kHomeRoadWaitMs));
    }

    void openTab(const QString& tab, const QString& path) {
        click([this] { return find(QStringLiteral("sidebarMenuButton")); });
        auto* entry = find(QStringLiteral("webNavigationElement_") + tab);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [this, entry] {
                const QRect shown(entry->mapTo(&m_window, QPoint(0, 0)), entry->size());
                return entry->isVisible() && m_window.rect().contains(shown);
            },
            kHomeRoadWaitMs))
            << "the sidebar does not slide in";
        click([entry] { return entry; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    /// Account → Logout → Logout in the confirmation; ends on the sign-in screen.
    void signOut() {
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("account"), QStringLiteral("/account")));
        // The page lays its content out anew once the account's data has come in.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return m_road.isShown(QStringLiteral("accountContent")) &&
                       !m_road.isShown(QStringLiteral("accountLoading"));
            },
            kHomeRoadWaitMs));
        // A press that lands while the page builds its content anew reaches a button on its way out; the
        // dialog then does not open and the press is made again.
        ZunoAlertDialog* dialog = nullptr;
        const auto dialogShown = [&] {
            dialog = find<ZunoAlertDialog>(QStringLiteral("logoutDialog"));
            return dialog != nullptr && dialog->isVisible();
        };
        for (int press = 0; press < 3 && !dialogShown(); ++press) {
            click([this] {
                return find(QStringLiteral("accountPage"))
                    ->findChild<QWidget*>(QStringLiteral("logoutButton"));
            });
            static_cast<void>(QTest::qWaitFor(dialogShown, kHomeRoadWaitMs / 4));
        }
        ASSERT_TRUE(dialogShown()) << "Logout opens no confirmation";
        click([&dialog] { return dialog->findChild<QWidget*>(QStringLiteral("logoutButton")); });
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return location() == QStringLiteral("/splash") &&
                       m_road.isShown(QStringLiteral("googleSignInButton"));
            },
            kHomeRoadWaitMs))
            << location().toStdString();
    }

    /// From the sign-in screen: the terms ticked, "Continue with Google", the callback of `userId`'s
    /// sign-in handed over by a second start; ends on Home with an empty chat.
    void signInAgainAs(const char* userId) {
        m_road.browser().forget(QStringLiteral("xdg-open"));
        click([this] { return find(QStringLiteral("termsCheckbox")); });
        ASSERT_TRUE(find<QCheckBox>(QStringLiteral("termsCheckbox"))->isChecked());
        click([this] { return find(QStringLiteral("googleSignInButton")); });
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_road.browser().ran(QStringLiteral("xdg-open")); },
                                    kHomeRoadWaitMs));
        ASSERT_TRUE(m_road.forwardSignInCallback(QString::fromLatin1(userId)));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return location() == QStringLiteral("/home") && m_road.isShown(QStringLiteral("aiInput"));
            },
            kHomeRoadWaitMs))
            << "still at " << location().toStdString() << " after the second sign-in";
    }

    ChatHistoryPage* historyPage() { return find<ChatHistoryPage>(QStringLiteral("chatHistoryPage")); }

    /// The history's cards as "name | badge | count" once the page has loaded; after `fromDevice`, once F5
    /// has read the chats kept on this computer.
    QStringList historyCards(bool fromDevice) {
        ChatHistoryPage* page = historyPage();
        if (page == nullptr ||
            !QTest::qWaitFor([page] { return !page->cubit().state().isLoading; }, kHomeRoadWaitMs)) {
            ADD_FAILURE() << "the history does not load";
            return {};
        }
        if (fromDevice) {
            int changes = 0;
            QObject::connect(&page->cubit(), &CubitBase::stateChanged, page, [&changes] { ++changes; });
            page->view()->setFocus();
            // F5 reaches the list only once it has the keyboard.
            if (!QTest::qWaitFor([page] { return page->view()->hasFocus(); }, kHomeRoadWaitMs)) {
                ADD_FAILURE() << "the history's list never had the keyboard";
                return {};
            }
            m_typist.tap(Keysym::kF5);
            if (!QTest::qWaitFor([&] { return changes >= 2 && !page->cubit().state().isLoading; },
                                 kHomeRoadWaitMs)) {
                ADD_FAILURE() << "F5 does not reload the history";
            }
            QObject::disconnect(&page->cubit(), &CubitBase::stateChanged, page, nullptr);
        }
        settleEvents();
        QStringList cards;
        for (const ChatHistoryListItem* card : page->findChildren<ChatHistoryListItem*>()) {
            if (card->isVisibleTo(page)) {
                const auto text = [card](const char* name) {
                    const auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
                    return label ? label->text() : QString();
                };
                cards.append(
                    QStringList{card->chat().name, text("privacyBadgeText"), text("messageCountLabel")}.join(
                        QStringLiteral(" | ")));
            }
        }
        return cards;
    }
};

TEST_F(AccountsRoadTest, TheNextAccountSignsInWithoutARestartAndSeesNoneOfTheLastOnesChats) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(chatAndStartAnew(kAccountsRoadAdaPrompt));
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));
    // The chat reads the same from the cloud and from this computer: it is in both.
    const QString adasCard = kAccountsRoadAdaPrompt + QStringLiteral(" | Synced | 2 Messages");
    EXPECT_EQ(historyCards(false), QStringList{adasCard});
    EXPECT_EQ(historyCards(true), QStringList{adasCard});
    settleEvents();
    snap(QStringLiteral("ada_history"));
    ASSERT_NO_FATAL_FAILURE(signOut());

    ASSERT_NO_FATAL_FAILURE(signInAgainAs(LocalBackend::kBenId));
    EXPECT_TRUE(bubbles().isEmpty()) << "Ben's Home shows the last chat";
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));
    EXPECT_EQ(historyCards(false), QStringList());
    EXPECT_EQ(historyCards(true), QStringList()) << "Ben's history lists what Ada kept on this computer";
    auto* empty = find<EmptyStateWidget>(QStringLiteral("chatHistoryEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    settleEvents();
    snap(QStringLiteral("ben_history"));
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("home"), QStringLiteral("/home")));
    ASSERT_NO_FATAL_FAILURE(chatAndStartAnew(kAccountsRoadBenPrompt));
    ASSERT_NO_FATAL_FAILURE(signOut());

    // Ada's own chats come back from this computer, and Ben's stay his.
    ASSERT_NO_FATAL_FAILURE(signInAgainAs(LocalBackend::kAdaId));
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));
    EXPECT_EQ(historyCards(true), QStringList{adasCard});
    settleEvents();
    snap(QStringLiteral("ada_history_again"));
}

TEST_F(AccountsRoadTest, EachAccountSeesItsOwnFavouriteModelsWithoutARestart) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    const std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(find(QStringLiteral("aiInput")));
    ASSERT_NE(home, nullptr);
    ModelListView* list = openModelSheet();
    ASSERT_NE(list, nullptr) << "Ada's model sheet does not open";
    ASSERT_NO_FATAL_FAILURE(toggleFavourite(list, kHomeRoadGptId, true));
    ASSERT_NO_FATAL_FAILURE(toggleFavourite(list, kHomeRoadClaudeId, false));
    ASSERT_NO_FATAL_FAILURE(closeModelSheet());
    ASSERT_NO_FATAL_FAILURE(signOut());

    ASSERT_NO_FATAL_FAILURE(signInAgainAs(LocalBackend::kBenId));
    EXPECT_EQ(favouriteIds(home->state().favoriteModels), QStringList{kHomeRoadClaudeId})
        << "Ben's pickers show Ada's favourites";
    ASSERT_NO_FATAL_FAILURE(activate());
    list = openModelSheet();
    ASSERT_NE(list, nullptr) << "Ben's model sheet does not open";
    settleEvents();
    snap(QStringLiteral("ben_models"));
    EXPECT_FALSE(list->rows()->isFavorite(rowOf(list, kHomeRoadGptId))) << "Ben's sheet stars Ada's choice";
    EXPECT_TRUE(list->rows()->isFavorite(rowOf(list, kHomeRoadClaudeId)));
    ASSERT_NO_FATAL_FAILURE(closeModelSheet());
    ASSERT_NO_FATAL_FAILURE(signOut());

    ASSERT_NO_FATAL_FAILURE(signInAgainAs(LocalBackend::kAdaId));
    EXPECT_EQ(favouriteIds(home->state().favoriteModels), QStringList{kHomeRoadGptId})
        << "Ada's favourites do not come back";
    ASSERT_NO_FATAL_FAILURE(activate());
    list = openModelSheet();
    ASSERT_NE(list, nullptr) << "Ada's model sheet does not open again";
    EXPECT_TRUE(list->rows()->isFavorite(rowOf(list, kHomeRoadGptId)));
    EXPECT_FALSE(list->rows()->isFavorite(rowOf(list, kHomeRoadClaudeId)));
}

}  // namespace
