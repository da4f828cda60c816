#pragma once

// The real App on a real X server as the host runs it, against the local backend and the local gateway:
// the test plays the browser of the sign-in and the second start that hands the callback link over.

#include "features/home/chat/chat_bubble.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "shared/widgets/zuno_button.h"
#include "start/app_main.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "core/di/service_locator.h"
#include "core/services/showcase_service.h"
#include "engine/engine.h"
#include "host/general/main_host_window.h"

#include "support/await_task.h"
#include "support/gateway_gate.h"
#include "support/local_app_road.h"
#include "support/local_gateway.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/x11_activation.h"
#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"
#include "support/x11_typist.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <optional>

inline constexpr int kHomeRoadWaitMs = 20000;
/// Two of the local gateway's models: one the built-in favourites hold, one they do not.
inline const QString kHomeRoadClaudeId = QStringLiteral("anthropic/claude-sonnet-4");
inline const QString kHomeRoadGptId = QStringLiteral("openai/gpt-5-mini");

/// Clicks `widget` (its middle, or `at` in it) with a click sent to it straight, once it shows.
inline void clickWidget(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    const QPointer<QWidget> target(widget);
    ASSERT_TRUE(QTest::qWaitFor([&target] { return !target || target->isVisible(); }, kHomeRoadWaitMs) &&
                target)
        << widget->objectName().toStdString() << " never showed";
    QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
    settleEvents();
}

/// The road's world; a test sets the gateway's catalogue and answers before it signs in.
class HomeRoadFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_road.isListening()); }

    void TearDown() override { m_answerGate.open(); }

    /// Shows the main window and starts the App as the host's main function does, up to its splash.
    void startApp() {
        m_window.resize(1000, 900);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_start = appMain(m_engine);
        ASSERT_TRUE(QTest::qWaitFor([this] { return app() != nullptr; }, kHomeRoadWaitMs));
        settleEvents();
        ASSERT_EQ(location(), QStringLiteral("/splash"));
        // The input bar's guided tour was taken on an earlier start; it would dim the window a second after
        // the bar shows, whenever that falls in the road.
        if (m_tourTakenBefore) {
            awaitTask(serviceLocator().get<ShowcaseService>()->markAIInputShowcaseCompleted());
        }
    }

    /// Starts the App and signs in through the browser and a second start; ends on /home.
    void signIn() {
        ASSERT_NO_FATAL_FAILURE(startApp());
        snap(QStringLiteral("signed_out"));

        // Signing in: the app opens the authorize address in the browser, which ends on the callback link
        // that a second start hands over to this one.
        find<QCheckBox>(QStringLiteral("termsCheckbox"))->setChecked(true);
        clickWidget(find(QStringLiteral("googleSignInButton")));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_road.browser().ran(QStringLiteral("xdg-open")); },
                                    kHomeRoadWaitMs));
        const QStringList opened = m_road.browser().argumentsOf(QStringLiteral("xdg-open"));
        ASSERT_EQ(opened.size(), 1) << opened.join(u' ').toStdString();
        ASSERT_TRUE(m_road.forwardSignInCallback());
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    /// Clicks `widget` (its middle, or `at` in it) with the X server's pointer, moved there by another
    /// client through XTest, as a person's mouse would, once it is shown, uncovered and at rest.
    void pointerClick(QWidget* widget, QPoint at = QPoint(-1, -1)) {
        ASSERT_NE(widget, nullptr);
        clickWithPointer(m_typist, widget, at);
    }
    /// Clicks the widget `find` answers where `at` says, both looked up afresh until the widget is at rest,
    /// as clickWithPointer does.
    template <typename Find, typename Where = QPoint>
    requires std::invocable<Find&>
    void pointerClick(Find find, Where at = QPoint(-1, -1)) { clickWithPointer(m_typist, find, at); }

    ZunoApp* app() { return m_road.app(); }
    QString location() { return m_road.location(); }
    template <typename W = QWidget>
    W* find(const QString& name) {
        return m_window.findChild<W*>(name);
    }
    /// Saves the window as `name`, prefixed by the road's name.
    void snap(const QString& name) { TestScreenshots::save(&m_window, m_snapPrefix + name); }

    /// The chat's bubbles, in order.
    QList<ChatBubble*> bubbles() {
        QList<ChatBubble*> shown;
        for (ChatBubble* bubble : m_window.findChildren<ChatBubble*>(QStringLiteral("chatBubble"))) {
            if (bubble->isVisibleTo(&m_window)) {
                shown.append(bubble);
            }
        }
        return shown;
    }

    /// Opens the model sheet with a click on the input's model button; null when its list does not show.
    /// The sheet may come up over the button between the press and the release, so the click is sent
    /// straight to the button.
    ModelListView* openModelSheet() {
        auto* input = find<AIInput>(QStringLiteral("aiInput"));
        clickWidget(input->findChild<QWidget*>(QStringLiteral("modelButton")));
        ModelListView* list = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    list = find<ModelListView>(QStringLiteral("modelListView"));
                    return list != nullptr && list->isVisible() && list->model()->rowCount() == 2;
                },
                kHomeRoadWaitMs)) {
            return nullptr;
        }
        return list;
    }

    /// Escape on the open model sheet; waits for the sheet to go.
    void closeModelSheet() {
        m_typist.tap(Keysym::kEscape);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return find<ModelListView>(QStringLiteral("modelListView")) == nullptr; },
            kHomeRoadWaitMs))
            << "the sheet stays open";
    }

    static int rowOf(ModelListView* list, const QString& id) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->rows()->modelAt(row).id == id) {
                return row;
            }
        }
        return -1;
    }

    /// Ctrl+D on `id`'s row, through the X server; waits for the row's mark to turn to `favourite`.
    void toggleFavourite(ModelListView* list, const QString& id, bool favourite) {
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }, kHomeRoadWaitMs));
        list->setCurrentIndex(list->model()->index(rowOf(list, id), 0));
        m_typist.chord(Keysym::kControlL, 'd');
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->rows()->isFavorite(rowOf(list, id)) == favourite; },
                                    kHomeRoadWaitMs))
            << id.toStdString();
    }

    static QStringList favouriteIds(const QList<OpenRouterModelModel>& models) {
        QStringList ids;
        for (const OpenRouterModelModel& model : models) {
            ids.append(model.id.value_or(QString()));
        }
        return ids;
    }

    /// The running start-up routine.
    QCoro::Task<> m_start;
    QString m_snapPrefix = QStringLiteral("home_road_");
    /// Whether the App starts as if its input bar's tour had been taken.
    bool m_tourTakenBefore = true;
    GatewayGate m_answerGate;
    Typist m_typist;
    LocalAppRoad m_road;
    LocalGateway& m_gateway = m_road.gateway();
    Engine& m_engine = m_road.engine();
    MainHostWindow& m_window = m_road.window();
};
