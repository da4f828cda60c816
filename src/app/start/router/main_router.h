#pragma once

#include "start/router/router_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppLinks;
class AppModeNotifier;
class AuthStateSource;
class Clock;
class OnboardingService;
class ProductAnalyticsClient;
class ZunoRouter;
class QWidget;

/// The App's one router: the route table, the sign-in redirect, the error page and incoming links.
class MainRouter : public QObject {
    Q_OBJECT

public:
    static constexpr char kAppScheme[] = "com.halvora";
    static constexpr int kMaxLinkIdLength = 64;
    static constexpr int kRedirectLimit = 5;

    /// Makes the page shown for a location no route takes.
    using ErrorPageFactory = std::function<QWidget*(const RouterState& state)>;

    /// `auth` is the sign-in state the redirect judges; without one nothing needs sign-in yet. `links`
    /// delivers the incoming links; without one none arrive. `errorPage` defaults to an empty-state box.
    MainRouter(std::shared_ptr<AuthStateSource> auth, std::shared_ptr<OnboardingService> onboarding,
               std::shared_ptr<AppLinks> links = nullptr, ErrorPageFactory errorPage = {},
               QObject* parent = nullptr);
    ~MainRouter() override;

    /// The configured router, built on first read.
    ZunoRouter& router();

    /// The route name the redirect judges for `path`: exact paths and two prefixes; empty for the rest.
    static QString getRouteNameFromPath(const QString& path);
    /// Where the redirect sends `path` for `auth`'s state; none for no redirect.
    static std::optional<QString> redirectFor(const QString& path, const AuthStateSource* auth);
    /// The location a link opens: "/discovery/detail/<id>" for a link of the app's scheme whose path
    /// holds "post" or "detail" and ends in a well-formed id; none for every other link.
    static std::optional<QString> deepLinkTarget(const QUrl& link);

    /// Pushes the location of `link`, if it has one.
    void handleDeepLink(const QUrl& link);

    /// Which window-mode holder the tab shell follows; none keeps it in the normal mode.
    void setModeNotifier(AppModeNotifier* mode);
    AppModeNotifier* modeNotifier() const;

    /// The clock the pages' timings follow; the system clock unless another is set before the first
    /// page is built.
    void setClock(Clock& clock) { m_clock = &clock; }
    /// The product analytics the router's screen views go to; the process-wide one unless another is set
    /// before the router is first read.
    void setProductAnalytics(ProductAnalyticsClient& client) { m_productAnalytics = &client; }

private:
    void initDeepLinks();
    std::unique_ptr<ZunoRouter> buildRouter();

    std::shared_ptr<AuthStateSource> m_auth;
    std::shared_ptr<OnboardingService> m_onboarding;
    std::shared_ptr<AppLinks> m_links;
    ErrorPageFactory m_errorPage;
    QPointer<AppModeNotifier> m_mode;
    Clock* m_clock = nullptr;
    ProductAnalyticsClient* m_productAnalytics = nullptr;
    std::unique_ptr<ZunoRouter> m_router;
};
