/*
 * Shows a spinner while an account is being deleted and turns the outcome into a toast and a
 * closed dialog. Showing the dialog queues start(), which subscribes to the auth holder and then
 * launches the deletion. From then on each published state passes through onAuthState(), which
 * ends the run on an error with a message or on success without a user.
 */
#include "features/account/widgets/account_deletion_progress_dialog.h"

#include "core/errors/detached_task.h"
#include "features/auth/cubit/auth_cubit.h"
#include "l10n/app_localizations.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/zuno_loading.h"

#include <QLabel>
#include <QTimer>

namespace {

ZunoAlertDialog::Options deletionProgressOptions(const QWidget* context) {
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("accountDeletionProgressDialog");
    options.title = AppLocalizations::of(context).deleteAccount();
    options.dismissible = false;
    return options;
}

}  // namespace

// The success text is looked up here and kept, since `context` itself is not stored for the time
// the deletion ends.
AccountDeletionProgressDialog::AccountDeletionProgressDialog(std::shared_ptr<AuthCubit> auth,
                                                             const QWidget* context, QWidget* parent)
    : ZunoAlertDialog(deletionProgressOptions(context), parent),
      m_auth(std::move(auth)),
      m_successText(AppLocalizations::of(context).deleteAccountSuccess()) {
    auto* spinner = new ZunoLoading(16);
    spinner->setObjectName(QStringLiteral("accountDeletionSpinner"));
    addWidget(spinner, Qt::AlignHCenter);
    addText(AppLocalizations::of(context).processing());
    // Relies on the base class naming the first added text dialogText0; if no such label is found,
    // the alignment is simply left alone.
    if (auto* processing = findChild<QLabel*>(QStringLiteral("dialogText0"))) {
        processing->setAlignment(Qt::AlignCenter);
    }
}

void AccountDeletionProgressDialog::showEvent(QShowEvent* event) {
    ZunoAlertDialog::showEvent(event);
    // Two shows before the timer fires can queue start() twice; the check inside start() absorbs
    // the second.
    if (!m_started) {
        // After the first frame, as the dialog is on screen before anything can end it.
        QTimer::singleShot(0, this, &AccountDeletionProgressDialog::start);
    }
}

void AccountDeletionProgressDialog::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // Only what the deletion publishes counts: an error left from an earlier operation is no outcome.
    connect(m_auth.get(), &CubitBase::stateChanged, this, &AccountDeletionProgressDialog::onAuthState);
    // Runs after the connect, so even a state published before the task first suspends reaches
    // onAuthState().
    detach(m_auth->deleteAccount());
}

// Other states, such as a success that still carries a user, leave the dialog open and waiting.
void AccountDeletionProgressDialog::onAuthState() {
    const AuthState& state = m_auth->state();
    if (state.status == ZunoStatus::error && state.errorMessage) {
        // Disconnecting first keeps a later state from showing a second toast or finishing the
        // dialog again.
        disconnect(m_auth.get(), nullptr, this, nullptr);
        GlobalMessageService::show(MessageType::error, *state.errorMessage);
        finish(QString::fromLatin1(kDoneAction));
    } else if (state.status == ZunoStatus::success && !state.user) {
        disconnect(m_auth.get(), nullptr, this, nullptr);
        GlobalMessageService::show(MessageType::success, m_successText);
        finish(QString::fromLatin1(kDoneAction));
    }
}
