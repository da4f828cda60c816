#pragma once

#include "engine/engine.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/permissions_service.h"
#include "host/general/single_instance.h"
#include "platform/time/clock.h"

#include "support/fake_xdg_tools.h"
#include "support/local_backend/local_backend.h"
#include "support/local_gateway.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>

class QUrl;
class ZunoApp;

/// The whole app with its host, wired as the host program wires them, against the local backend and
/// gateway doubles in this process, on a first start: no session is kept from an earlier run. The
/// gateway offers "GPT-5 Mini" and "Claude Sonnet 4". The browser is a recording double, so a sign-in is
/// played by handing the callback link of the address it was sent to over to the running app, as a
/// second start does.
class LocalAppRoad {
public:
    LocalAppRoad();
    ~LocalAppRoad();

    LocalAppRoad(const LocalAppRoad&) = delete;
    LocalAppRoad& operator=(const LocalAppRoad&) = delete;

    /// False when the single-instance socket could not be opened.
    bool isListening() const { return m_listening; }

    /// Shows the main window and starts the app as the host program does; true once the signed-out
    /// screen shows within `waitMs`. The input bar's guided tour counts as taken on an earlier start, so
    /// it never dims the window.
    bool start(int waitMs);

    FakeXdgTools& browser() { return m_browser; }
    LocalBackend& backend() { return m_backend; }
    LocalGateway& gateway() { return m_gateway; }
    Engine& engine() { return m_engine; }
    AppDelegate& delegate() { return m_delegate; }
    CapsLockMonitor& capsLock() { return m_capsLock; }
    MainHostWindow& window() { return m_window; }
    const QString& instanceName() const { return m_instanceName; }

    /// The app's root once the start has made it, else null.
    ZunoApp* app();
    QString location();

    /// Hands the callback link of the sign-in the browser was last sent to (signing in as the backend's
    /// user `userId`, Ada unless given) over to the running app, as a second start does; false when the
    /// browser was sent nowhere or the hand-over failed.
    bool forwardSignInCallback(const QString& userId = QString::fromLatin1(LocalBackend::kAdaId));
    /// The whole sign-in from the signed-out screen: the terms ticked, the sign-in button clicked, the
    /// callback handed over; true once Home shows its input bar within `waitMs`.
    bool signIn(int waitMs);
    /// Whether the app's widget named `name` exists and is shown.
    bool isShown(const QString& name);

private:
    static void forgetKeptSession();
    QString callbackLinkFor(const QUrl& authorize, const QString& userId);

    QTemporaryDir m_socketFolder;
    FakeXdgTools m_browser;
    LocalBackend m_backend;
    LocalGateway m_gateway;
    Engine m_engine;
    LinkChannel m_links{m_engine.hostMessenger(), std::nullopt};
    const QString m_instanceName = m_socketFolder.filePath(QStringLiteral("instance"));
    SingleInstance m_instance{m_instanceName};
    PermissionsService m_permissions;
    CapsLockMonitor m_capsLock{Clock::system()};
    AppDelegate m_delegate;
    MainHostWindow m_window{m_engine.view()};
    std::unique_ptr<QCoro::Task<>> m_start;
    bool m_listening = false;
};
