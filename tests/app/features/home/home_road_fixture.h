#pragma once

// The real App on a real X server as the host runs it, against the local backend and the local gateway:
// the test plays the browser of the sign-in and the second start that hands the callback link over.

#include "features/home/chat/chat_bubble.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/models/model_list_view.h"
#include "shared/widgets/zuno_button.h"
#include "start/app_main.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "core/config/app_config.h"
#include "core/config/config_keys.h"
#include "core/di/service_locator.h"
#include "core/services/auth/supabase_auth_service.h"
#include "core/services/showcase_service.h"
#include "data/models/unified_chat_message_model.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/permissions_service.h"
#include "host/general/single_instance.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/securestore/secure_store.h"
#include "platform/time/clock.h"

#include "support/await_task.h"
#include "support/fake_xdg_tools.h"
#include "support/gateway_gate.h"
#include "support/local_backend/local_backend.h"
#include "support/local_gateway.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/x11_activation.h"
#include "support/x11_typist.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

inline constexpr int kHomeRoadWaitMs = 20000;

inline void clickWidget(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
    settleEvents();
}

/// The road's world; a test sets the gateway's catalogue and answers before it signs in.
class HomeRoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_socketFolder.isValid());
        // A first start: the test program's folders are its own; no session is kept from an earlier run.
        forgetKeptSession();

        QProcessEnvironment environment;
        const auto set = [&environment](const char* key, const QString& value) {
            environment.insert(AppConfig::environmentVariable(key), value);
        };
        set(ConfigKeys::kBackendUrl, m_backend.baseUrl().toString());
        set(ConfigKeys::kBackendAnonKey, m_backend.anonKey());
        set(ConfigKeys::kGatewayUrl, m_gateway.baseUrl().toString());
        set(ConfigKeys::kGatewayApiKey, m_gateway.apiKey());
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));

        // The host's part, as its main function wires it: a later start hands its links over and brings
        // the main window forward.
        m_window.setupOverlayChannel(m_engine.hostMessenger());
        m_delegate.registerMainHostWindow(m_window, m_engine.hostMessenger());
        ASSERT_TRUE(m_instance.listen());
        m_delegate.followLaterStarts(m_instance, m_links);
    }

    void TearDown() override {
        m_answerGate.open();
        m_engine.view().setRootWidget(nullptr);
        settleEvents(10);
        forgetKeptSession();
        AppConfig::setCurrent(
            AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
    }

    static void forgetKeptSession() {
        QCoro::waitFor(SecureStore::platformDefault().remove(
            QString::fromLatin1(SupabaseAuthService::kSessionItemName)));
    }

    /// Starts the App as the host does and signs in through the browser and a second start; ends on /home.
    void signIn() {
        m_window.resize(1000, 900);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_start = appMain(m_engine);
        ASSERT_TRUE(QTest::qWaitFor([this] { return app() != nullptr; }, kHomeRoadWaitMs));
        settleEvents();
        ASSERT_EQ(location(), QStringLiteral("/splash"));
        // The input bar's guided tour was taken on an earlier start; it would dim the window a second after
        // the bar shows, whenever that falls in the road.
        awaitTask(serviceLocator().get<ShowcaseService>()->markAIInputShowcaseCompleted());
        snap(QStringLiteral("signed_out"));

        // Signing in: the app opens the authorize address in the browser, which ends on the callback link
        // that a second start hands over to this one.
        find<QCheckBox>(QStringLiteral("termsCheckbox"))->setChecked(true);
        clickWidget(find(QStringLiteral("googleSignInButton")));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return m_browser.ran(QStringLiteral("xdg-open")); }, kHomeRoadWaitMs));
        const QStringList opened = m_browser.argumentsOf(QStringLiteral("xdg-open"));
        ASSERT_EQ(opened.size(), 1) << opened.join(u' ').toStdString();
        const SingleInstance secondStart(m_instanceName);
        ASSERT_TRUE(secondStart.forwardToRunning({callbackLinkFor(QUrl(opened.first()))}));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    ZunoApp* app() { return qobject_cast<ZunoApp*>(m_engine.view().rootWidget()); }
    QString location() { return app()->mainRouter().router().currentLocation(); }
    template <typename W = QWidget>
    W* find(const QString& name) {
        return m_window.findChild<W*>(name);
    }
    /// Saves the window as `name`, prefixed by the road's name.
    void snap(const QString& name) { TestScreenshots::save(&m_window, m_snapPrefix + name); }

    /// The callback link the sign-in page would send the browser to, for the authorize address the app
    /// had opened.
    QString callbackLinkFor(const QUrl& authorize) {
        const QUrlQuery query(authorize);
        const QString redirectTo = query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
        const QString code = m_backend.makeAuthCode(
            QString::fromLatin1(LocalBackend::kAdaId),
            query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded), redirectTo);
        QUrl link(redirectTo);
        QUrlQuery linkQuery(link);
        linkQuery.addQueryItem(QStringLiteral("code"), code);
        link.setQuery(linkQuery);
        return link.toString(QUrl::FullyEncoded);
    }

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

    /// The running start-up routine.
    QCoro::Task<> m_start;
    QString m_snapPrefix = QStringLiteral("home_road_");
    QTemporaryDir m_socketFolder;
    FakeXdgTools m_browser;
    LocalBackend m_backend;
    GatewayGate m_answerGate;
    LocalGateway m_gateway;
    Typist m_typist;
    Engine m_engine;
    LinkChannel m_links{m_engine.hostMessenger(), std::nullopt};
    const QString m_instanceName = m_socketFolder.filePath(QStringLiteral("instance"));
    SingleInstance m_instance{m_instanceName};
    PermissionsService m_permissions;
    CapsLockMonitor m_capsLock{Clock::system()};
    AppDelegate m_delegate{Clock::system(), X11Workspace::shared(), FocusTracker::shared(), m_capsLock,
                           m_permissions};
    MainHostWindow m_window{m_engine.view()};
};
