#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class AccountCubit;
class AuthCubit;
class LanguageCubit;
class QLabel;
class QScrollArea;
class QStackedWidget;

/// The account tab: the profile card, the user's community activity, log-out and account deletion,
/// the legal links, the settings sheet with the language choice and the "Send Feedback" button. The
/// community data comes from a holder of its own, made from the container and loaded once; the user
/// and the sign-out and deletion states from the app-wide sign-in holder.
class AccountPage : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 700;

    AccountPage(std::shared_ptr<AuthCubit> auth, std::shared_ptr<LanguageCubit> language,
                QWidget* parent = nullptr);
    ~AccountPage() override;

    AccountCubit& accountCubit() const { return *m_account; }

    void showSettingsSheet();
    void showEditProfileSheet();
    QCoro::Task<> showLogoutConfirmationDialog();
    QCoro::Task<> showDeleteAccountConfirmationDialog();
    void performAccountDeletion();

protected:
    void applyTheme() override;

private:
    void onAuthState();
    void render();
    void buildContent(QWidget* holder);
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildMixablesGrid(QWidget* parent);
    QWidget* buildAboutMe(QWidget* parent);
    QWidget* buildPublicStuff(QWidget* parent);
    QWidget* buildFavorites(QWidget* parent);
    QWidget* buildAccountActions(QWidget* parent);
    QWidget* buildLegal(QWidget* parent);
    QWidget* buildFeedbackButton();
    void openProfileFeed(const QVariantMap& extra);
    QCoro::Task<> handleLegalTap(QString errorText);

    std::shared_ptr<AccountCubit> m_account;
    std::shared_ptr<AuthCubit> m_auth;
    std::shared_ptr<LanguageCubit> m_language;
    std::optional<QString> m_lastAuthError;
    QStackedWidget* m_views = nullptr;
    QLabel* m_failure = nullptr;
    QScrollArea* m_scroll = nullptr;
};
