// The prompt library's road through the real App on the X server, signed in against the local backend
// and its prompt catalogue, clicked and typed through XTest: "View All Prompts" opens the library over
// the window, the search finds nothing and is cleared again, a prompt's detail saves it as a message,
// and "Use Prompt" closes both dialogs and opens the system-message editor with the prompt.

#include "app/features/home/home_road_fixture.h"

#include "data/local/saved_messages_storage_service.h"
#include "features/home/widgets/prompt_detail_dialog.h"
#include "features/home/widgets/prompts_browser.h"
#include "shared/widgets/zuno_text_field.h"

#include "support/theme_screenshots.h"

#include <QLineEdit>
#include <QListView>
#include <QScrollArea>

namespace {

const QString kTravelAct = QStringLiteral("Travel Guide");
const QString kTravelPrompt = QStringLiteral(
    "I want you to act as a travel guide. I will write you my location and you will suggest a place to "
    "visit near my location. My first request is \"I am in Lisbon and I want to visit museums.\"");

class PromptLibraryRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("prompt_library_road_");
        // The catalogue, newest first: the travel guide comes first in the library.
        m_road.backend().executeSql(
            QStringLiteral("insert into public.prompts (act, prompt, created_at) values "
                           "('Poet', 'I want you to act as a poet. Write a short poem about the sea.', "
                           "now() - interval '1 day'), ('%1', '%2', now())")
                .arg(kTravelAct, QString(kTravelPrompt).replace(u'\'', QStringLiteral("''"))));
    }

    /// Brings the window to the front, so the typed keys reach it.
    void activate() {
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    template <typename W = QWidget>
    W* awaitShown(const QString& name) {
        W* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = find<W>(name);
                return shown != nullptr && shown->isVisible();
            },
            kHomeRoadWaitMs))
            << name.toStdString() << " never showed";
        return shown;
    }

    bool gone(const QString& name) {
        return QTest::qWaitFor(
            [&] {
                const QWidget* widget = find(name);
                return widget == nullptr || !widget->isVisible();
            },
            kHomeRoadWaitMs);
    }

    ToastHost& toasts() { return *ToastHost::find(app()); }

    /// The app root's theme, switched by the screenshots in both themes.
    ThemeScope* theme() { return app()->findChild<ThemeScope*>(QString(), Qt::FindDirectChildrenOnly); }

    /// Clicks the library's entry of `row`, once the list has laid it out.
    void clickEntry(int row) {
        pointerClick(
            [this]() -> QWidget* {
                auto* list = find<QListView>(QStringLiteral("promptsList"));
                return list ? list->viewport() : nullptr;
            },
            [row](const QWidget& viewport) {
                const auto* list = static_cast<const QListView*>(viewport.parentWidget());
                const QRect entry = list->visualRect(list->model()->index(row, 0));
                // Outside the viewport until the entry is laid out, which the click waits for.
                return entry.isValid() ? entry.center() : QPoint(-1, -1);
            });
    }

    /// Opens the library from the Ask state's prompt strip.
    PromptsBrowser* openLibrary() {
        QWidget* viewAll = awaitShown(QStringLiteral("viewAllPromptsButton"));
        if (viewAll == nullptr) {
            return nullptr;
        }
        if (auto* scroll = find<QScrollArea>(QStringLiteral("emptyStateScroll"))) {
            scroll->ensureWidgetVisible(viewAll);
        }
        pointerClick(viewAll);
        return awaitShown<PromptsBrowser>(QStringLiteral("promptsBrowser"));
    }
};

TEST_F(PromptLibraryRoadTest, SearchSaveAsMessageAndUsePromptThroughTheLibrarysDialogs) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    PromptsBrowser* browser = openLibrary();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find(QStringLiteral("promptsList"))->isVisible(); }, kHomeRoadWaitMs))
        << "the library shows no list";
    auto* search = find<ZunoTextField>(QStringLiteral("promptsSearchField"));
    ASSERT_NE(search, nullptr);
    auto* searchLine = qobject_cast<QLineEdit*>(search->editor());
    ASSERT_NE(searchLine, nullptr);
    snapInBothThemes(&m_window, theme(), m_snapPrefix + QStringLiteral("library"), [&] {
        EXPECT_EQ(find<QLabel>(QStringLiteral("promptsTitle"))->text(), QStringLiteral("Prompts"));
        EXPECT_EQ(searchLine->placeholderText(), QStringLiteral("Search prompts by title or description..."));
    });

    // A search that finds nothing says so; the clear mark empties it and brings the list back.
    pointerClick(searchLine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchLine->hasFocus(); }, kHomeRoadWaitMs));
    for (const char letter : {'z', 'q', 'x'}) {
        m_typist.typeLetter(letter);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchLine->text() == QStringLiteral("zqx"); }, kHomeRoadWaitMs))
        << searchLine->text().toStdString();
    QLabel* message = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (message = browser->shownMessage()) != nullptr; }, kHomeRoadWaitMs));
    snapInBothThemes(&m_window, theme(), m_snapPrefix + QStringLiteral("library_no_match"), [&] {
        EXPECT_EQ(message->text(), QStringLiteral("No prompts found matching your search"));
    });
    pointerClick(awaitShown(QStringLiteral("clearSearchButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchLine->text().isEmpty(); }, kHomeRoadWaitMs))
        << "the clear mark left " << searchLine->text().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find(QStringLiteral("promptsList"))->isVisible(); }, kHomeRoadWaitMs));

    // The detail: "Save as Message" keeps the prompt among the saved messages and closes only the detail.
    ASSERT_NO_FATAL_FAILURE(clickEntry(0));
    auto* detail = awaitShown<PromptDetailDialog>(QStringLiteral("promptDetailDialog"));
    ASSERT_NE(detail, nullptr);
    snapInBothThemes(&m_window, theme(), m_snapPrefix + QStringLiteral("detail"), [&] {
        EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("promptContentLabel"))->text(),
                  QStringLiteral("Prompt Content"));
        EXPECT_TRUE(
            detail->findChild<QLabel*>(QStringLiteral("promptDetailText"))->text().contains(u"Lisbon"));
        EXPECT_EQ(detail->saveButton()->options().text, QStringLiteral("Save as Message"));
        EXPECT_EQ(detail->useButton()->options().text, QStringLiteral("Use Prompt"));
    });
    pointerClick(detail->saveButton());
    ASSERT_TRUE(gone(QStringLiteral("promptDetailDialog")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shownToastMessages(toasts()).contains(QStringLiteral("Prompt saved to your messages"));
        },
        kHomeRoadWaitMs))
        << shownToastMessages(toasts()).join(u'|').toStdString();
    const QList<SavedMessage> saved = serviceLocator().get<SavedMessagesStorageService>()->getAll();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.first().content, kTravelAct + QStringLiteral("\n\n") + kTravelPrompt);
    EXPECT_TRUE(find(QStringLiteral("promptsBrowser"))->isVisible()) << "the library closed with the detail";

    // "Use Prompt": both dialogs close, and the system-message editor holds exactly the prompt.
    ASSERT_NO_FATAL_FAILURE(clickEntry(0));
    detail = awaitShown<PromptDetailDialog>(QStringLiteral("promptDetailDialog"));
    ASSERT_NE(detail, nullptr);
    pointerClick(detail->useButton());
    ASSERT_TRUE(gone(QStringLiteral("promptDetailDialog")));
    ASSERT_TRUE(gone(QStringLiteral("promptsDialog")));
    auto* editor = awaitShown<QPlainTextEdit>(QStringLiteral("systemMessageField"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), kTravelPrompt);
    EXPECT_TRUE(location().startsWith(QStringLiteral("/home/system-message"))) << location().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shownToastMessages(toasts()).contains(QStringLiteral("Prompt applied to system message"));
        },
        kHomeRoadWaitMs))
        << shownToastMessages(toasts()).join(u'|').toStdString();
    settleEvents();
    snap(QStringLiteral("used"));
}

}  // namespace
