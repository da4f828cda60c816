#pragma once

#include "shared/widgets/zuno_alert_dialog.h"

#include <memory>

class AuthCubit;

/// The dialog that runs an account deletion: a spinner and "Processing..." until the outcome. It starts
/// the deletion exactly once, when first shown, judges only the states published after that, and
/// always closes on the outcome with its toast: the success text, or the error message. It borrows the
/// sign-in holder and never closes it.
class AccountDeletionProgressDialog : public ZunoAlertDialog {
    Q_OBJECT

public:
    static constexpr char kDoneAction[] = "done";

    AccountDeletionProgressDialog(std::shared_ptr<AuthCubit> auth, const QWidget* context,
                                  QWidget* parent = nullptr);

    bool hasStarted() const { return m_started; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void onAuthState();

    std::shared_ptr<AuthCubit> m_auth;
    QString m_successText;
    bool m_started = false;
};
