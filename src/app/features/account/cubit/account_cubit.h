#pragma once

#include "core/state/cubit.h"
#include "features/account/cubit/account_state.h"

#include <QCoroTask>

#include <memory>

class AuthService;
class SupabaseCommunityRepository;

/// The account page's holder of the signed-in user's community data, loaded once by init. Publishes
/// through safeEmit, so what arrives after the page closed it is dropped.
class AccountCubit final : public Cubit<AccountState> {
    Q_OBJECT

public:
    AccountCubit(std::shared_ptr<AuthService> auth, std::shared_ptr<SupabaseCommunityRepository> community,
                 QObject* parent = nullptr);

    /// Loads the community data of the current user, if any; a failed read leaves zeros. Never throws.
    QCoro::Task<> init();

private:
    QCoro::Task<> loadProfileData(QString userId);

    std::shared_ptr<AuthService> m_auth;
    std::shared_ptr<SupabaseCommunityRepository> m_community;
};
