#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>

#include <memory>

class AuthCubit;
class Clock;
class QCheckBox;
class QLabel;
class QFrame;
class ScheduledCall;
class SocialLoginButton;
class SuccessConfettiWidget;
class QPushButton;
struct AuthState;

/// The first screen at /splash: forwards a signed-in user to /home and otherwise shows the welcome
/// text over a star field, the Google sign-in button, the agreement to the terms and, after a failed
/// sign-in, an error block with a retry. It drives `auth`; every navigation away is its own.
class SplashScreen : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSignedInAtStartDelay{100};
    static constexpr std::chrono::milliseconds kSignedInDelay{500};
    static constexpr std::chrono::milliseconds kConfettiDelay{1000};
    static constexpr int kWelcomeWidth = 400;
    static constexpr int kAuthControlsWidth = 320;

    explicit SplashScreen(std::shared_ptr<AuthCubit> auth, Clock& clock, QWidget* parent = nullptr);
    ~SplashScreen() override;

    bool showConfetti() const { return m_showConfetti; }
    bool termsAccepted() const { return m_termsAccepted; }

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildForeground();
    QWidget* buildWelcomeText();
    QWidget* buildAuthButtons();
    QWidget* buildTermsAgreement();
    QWidget* buildErrorMessage();

    void reserveWrappedLabelHeights();
    void logDependencyInjectionStatus();
    QCoro::Task<> checkOnboardingAndInitialize();
    void onAuthState();
    void render(const AuthState& state);
    void setShowConfetti(bool show);
    void goHomeAfter(std::chrono::milliseconds delay, bool fromListener);
    void pressGoogle();
    QCoro::Task<> openLegalLink(QString errorText);
    void handleRetry();

    std::shared_ptr<AuthCubit> m_auth;
    Clock& m_clock;
    QString m_signInUnavailableReason;

    bool m_showConfetti = false;
    bool m_navigating = false;
    bool m_navigated = false;
    bool m_termsAccepted = false;

    SuccessConfettiWidget* m_confetti = nullptr;
    QWidget* m_background = nullptr;
    QLabel* m_subtitle = nullptr;
    SocialLoginButton* m_google = nullptr;
    QLabel* m_unavailableNote = nullptr;
    QCheckBox* m_terms = nullptr;
    QLabel* m_termsText = nullptr;
    QFrame* m_errorBlock = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorMessage = nullptr;
    QPushButton* m_retry = nullptr;
    std::unique_ptr<ScheduledCall> m_navigation;
    std::unique_ptr<ScheduledCall> m_confettiStart;
};
