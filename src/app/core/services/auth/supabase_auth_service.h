#pragma once

#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_sign_in_client.h"
#include "platform/backend/backend_config.h"

#include <QUrl>

#include <memory>
#include <optional>

class AppLinks;
class BackendClient;
class Clock;
class ScheduledCall;
class SecureStore;
class UrlLauncher;
struct AuthEvent;
struct BackendSession;
struct BackendUser;

/// The authentication service over the backend's auth server: Google sign-in with PKCE in the browser,
/// its callback taken from the app's incoming links, the session kept in the keyring only and refreshed
/// ahead of its expiry, sign-out, account deletion and the profile.
class SupabaseAuthService final : public AuthService {
    Q_OBJECT

public:
    /// The keyring item that holds the session.
    static constexpr char kSessionItemName[] = "backend_session";
    /// Where the browser sends the sign-in callback; the attempt's `state` is appended to its query.
    static constexpr char kLoginCallback[] = "com.halvora://login-callback";

    /// What the service talks to; each part left unset is the process's own.
    struct Parts {
        /// The backend; the configured one (AppConfig) when none is given.
        std::optional<BackendConfig> backend;
        Clock* clock = nullptr;
        SecureStore* secureStore = nullptr;
        UrlLauncher* launcher = nullptr;
        /// The incoming links; without them no sign-in callback arrives.
        std::shared_ptr<AppLinks> links;
    };

    explicit SupabaseAuthService(Parts parts, QObject* parent = nullptr);
    ~SupabaseAuthService() override;

    QCoro::Task<> initialize() override;
    const std::optional<AppUser>& currentUser() const override { return m_currentUser; }
    bool isLoading() const override { return m_isLoading; }
    QCoro::Task<bool> isAuthenticated() override;
    QCoro::Task<AuthResult> signInWithGoogle() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<AuthResult> deleteAccount() override;
    QCoro::Task<AuthResult> updateProfile(QString bio, QString displayName,
                                          std::optional<QString> photoUrl) override;
    void dispose() override;
    QString signInUnavailableReason() const override;

    /// The backend client made by initialize; null before.
    BackendClient* backendClient() const { return m_client; }

private:
    struct SignInAttempt;

    void handleAuthStateChange(const AuthEvent& event);
    void handleLink(const QUrl& link);
    void addState(const AppAuthState& state);
    void setLoadingState(bool value);
    AppUser mapSupabaseUserToAppUser(const BackendUser& user) const;

    QCoro::Task<std::optional<BackendSession>> restoreSession();
    QCoro::Task<> storeSession(BackendSession session);
    QCoro::Task<> removeStoredSession();
    /// Forgets the session here: the client's, the keyring's and the current user.
    QCoro::Task<> endLocalSession();
    void scheduleRefresh(const BackendSession& session);
    void scheduleRefreshIn(std::chrono::milliseconds delay);
    QCoro::Task<> refreshNow();
    QCoro::Task<> syncProfile(BackendUser user);

    Parts m_parts;
    Clock* m_clock = nullptr;
    SecureStore* m_secureStore = nullptr;
    UrlLauncher* m_launcher = nullptr;
    /// A child of the service.
    BackendClient* m_client = nullptr;
    std::optional<GoogleSignInClient> m_google;
    int m_authListenerId = 0;
    bool m_streamOpen = false;
    bool m_closing = false;
    std::optional<AppUser> m_currentUser;
    bool m_isLoading = false;
    std::shared_ptr<SignInAttempt> m_attempt;
    std::unique_ptr<ScheduledCall> m_refreshCall;
};
