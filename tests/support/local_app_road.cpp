/*
 * Drives the app inside the test process from launch to the signed-in home page. The constructor
 * points the configuration at the test's backend and gateway and wires the host; start, which must
 * come before signIn, runs appMain until the sign-in screen shows. signIn clicks the button, and
 * forwardSignInCallback plays the browser's part: it turns the link given to xdg-open into a
 * callback link and hands it over as a second start of the app would. Configuration, service
 * locator and secure store are shared by the process, so the destructor resets them.
 */
#include "support/local_app_road.h"

#include "start/app_main.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "core/di/service_locator.h"
#include "core/services/auth/supabase_auth_service.h"
#include "core/services/showcase_service.h"
#include "engine/engine_view.h"
#include "host/general/focus_tracker.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/securestore/secure_store.h"

#include "support/settle_events.h"

#include <QCheckBox>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrlQuery>

LocalAppRoad::LocalAppRoad()
    : m_delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(), m_capsLock, m_permissions) {
    // start waits for the sign-in screen, so a session kept from an earlier run has to go before
    // the app can read it.
    forgetKeptSession();
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"),
                             QStringLiteral("Claude Sonnet 4"))});
    // Starts empty instead of copying the process's environment, and the config file path does not
    // exist, so settings of the machine stay out of the test.
    QProcessEnvironment environment;
    const auto set = [&environment](const char* key, const QString& value) {
        environment.insert(AppConfig::environmentVariable(key), value);
    };
    set(ConfigKeys::kBackendUrl, m_backend.baseUrl().toString());
    set(ConfigKeys::kBackendAnonKey, m_backend.anonKey());
    set(ConfigKeys::kGatewayUrl, m_gateway.baseUrl().toString());
    set(ConfigKeys::kGatewayApiKey, m_gateway.apiKey());
    AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));

    // The host's part, as its main function wires it: a later start hands its links over and brings the
    // main window forward.
    m_window.setupOverlayChannel(m_engine.hostMessenger());
    m_delegate.registerMainHostWindow(m_window, m_engine.hostMessenger());
    // A constructor cannot return a failure, so it is kept for start to report.
    m_listening = m_socketFolder.isValid() && m_instance.listen();
    m_delegate.followLaterStarts(m_instance, m_links);
}

LocalAppRoad::~LocalAppRoad() {
    // The widgets come off the view before the services go. From here on app() gives null.
    m_engine.view().setRootWidget(nullptr);
    // The app's services end while the host and the engine still answer, so calls and requests still
    // on their way finish instead of waiting forever for a peer that is gone.
    QCoro::waitFor(serviceLocator().reset());
    settleEvents(10);
    // Comes after the services have ended, so that they cannot store the session again.
    forgetKeptSession();
    AppConfig::setCurrent(AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
}

// Blocks, running the event loop, until the removal is done. It works on the platform's default
// store, under the item name the app's own auth service uses.
void LocalAppRoad::forgetKeptSession() {
    QCoro::waitFor(
        SecureStore::platformDefault().remove(QString::fromLatin1(SupabaseAuthService::kSessionItemName)));
}

ZunoApp* LocalAppRoad::app() {
    return qobject_cast<ZunoApp*>(m_engine.view().rootWidget());
}

// Empty while there is no app, so a wait can poll it at any time.
QString LocalAppRoad::location() {
    ZunoApp* root = app();
    return root != nullptr ? root->mainRouter().router().currentLocation() : QString();
}

// Does what the auth server does after a login. The code is made with the challenge from the
// authorize link, so that the app's own verifier can match it.
QString LocalAppRoad::callbackLinkFor(const QUrl& authorize, const QString& userId) {
    const QUrlQuery query(authorize);
    const QString redirectTo = query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    const QString code = m_backend.makeAuthCode(
        userId, query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded), redirectTo);
    QUrl link(redirectTo);
    // Starts from the query the redirect already has, so its parameters stay: a redirect ending in
    // "?a=1" becomes "?a=1&code=...".
    QUrlQuery linkQuery(link);
    linkQuery.addQueryItem(QStringLiteral("code"), code);
    link.setQuery(linkQuery);
    return link.toString(QUrl::FullyEncoded);
}

bool LocalAppRoad::start(int waitMs) {
    m_window.show();
    m_delegate.applicationDidFinishLaunching();
    // Not awaited: the wait that follows runs the event loop until the screen appMain builds
    // appears.
    m_start = std::make_unique<QCoro::Task<>>(appMain(m_engine));
    // Checked first, so a failed listen returns at once instead of using up the wait.
    if (!m_listening ||
        !QTest::qWaitFor([this] { return app() != nullptr && isShown(QStringLiteral("googleSignInButton")); },
                         waitMs)) {
        return false;
    }
    // Comes after the wait because it needs the services the app sets up as it starts.
    QCoro::waitFor(serviceLocator().get<ShowcaseService>()->markAIInputShowcaseCompleted());
    return true;
}

// A widget that exists but is hidden, itself or through a parent, does not count as shown.
bool LocalAppRoad::isShown(const QString& name) {
    const QWidget* widget = m_engine.view().findChild<QWidget*>(name);
    return widget != nullptr && widget->isVisible();
}

bool LocalAppRoad::signIn(int waitMs) {
    auto* terms = m_engine.view().findChild<QCheckBox*>(QStringLiteral("termsCheckbox"));
    auto* button = m_engine.view().findChild<QWidget*>(QStringLiteral("googleSignInButton"));
    if (terms == nullptr || button == nullptr) {
        return false;
    }
    // Ticked before the click, so that the terms are accepted when the button acts.
    terms->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Each step runs only if the one before it succeeded. Both waits get the full waitMs, so the
    // call can take about twice that long.
    return QTest::qWaitFor([this] { return m_browser.ran(QStringLiteral("xdg-open")); }, waitMs) &&
           forwardSignInCallback() &&
           QTest::qWaitFor([this] { return location() == u"/home" && isShown(QStringLiteral("aiInput")); },
                           waitMs);
}

bool LocalAppRoad::forwardSignInCallback(const QString& userId) {
    const QStringList opened = m_browser.argumentsOf(QStringLiteral("xdg-open"));
    if (opened.isEmpty()) {
        return false;
    }
    // Uses the running instance's name but does not listen, which makes it the later start that
    // hands its links over.
    const SingleInstance secondStart(m_instanceName);
    return secondStart.forwardToRunning({callbackLinkFor(QUrl(opened.first()), userId)});
}
