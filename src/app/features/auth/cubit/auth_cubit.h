#pragma once

#include "core/services/auth/app_auth_state.h"
#include "core/state/cubit.h"
#include "features/auth/cubit/auth_state.h"

#include <QCoroTask>

#include <memory>

class AnalyticsService;
class AuthService;
class FacebookAnalyticsService;

/// The signed-in state of the screens: follows the authentication service's events and the outcome of
/// the operations it starts, and reports a completed sign-in to analytics. No operation throws.
class AuthCubit final : public Cubit<AuthState> {
    Q_OBJECT

public:
    /// Listens to `service` at once. The reports go to the process-wide analytics services unless others
    /// are given.
    explicit AuthCubit(std::shared_ptr<AuthService> service, AnalyticsService* analytics = nullptr,
                       FacebookAnalyticsService* appEvents = nullptr, QObject* parent = nullptr);
    ~AuthCubit() override;

    QCoro::Task<> checkAuthStatus();
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();

    bool isAuthenticated() const { return state().user.has_value(); }
    const std::optional<AppUser>& currentUser() const { return state().user; }

    void close() override;

private:
    void mapOnAppAuthStateChange(const AppAuthState& event);

    std::shared_ptr<AuthService> m_service;
    AnalyticsService* m_analytics = nullptr;
    FacebookAnalyticsService* m_appEvents = nullptr;
    int m_subscription = 0;
};
