/*
 * Gives each account status its qualified name as text.
 */
#include "features/account/cubit/account_state.h"

QString toString(AccountStatus status) {
    switch (status) {
        case AccountStatus::initial:
            return QStringLiteral("AccountStatus.initial");
        case AccountStatus::loading:
            return QStringLiteral("AccountStatus.loading");
        case AccountStatus::success:
            return QStringLiteral("AccountStatus.success");
        case AccountStatus::failure:
            return QStringLiteral("AccountStatus.failure");
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so the
    // compiler can warn about a new status.
    return QStringLiteral("AccountStatus.initial");
}
