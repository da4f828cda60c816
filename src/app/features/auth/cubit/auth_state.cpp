/*
 * Each method copies the state, changes the copy and returns it, so calls can be chained and the
 * original stays as it was. Fields a method does not name, such as lastProvider, carry over.
 */
#include "features/auth/cubit/auth_state.h"

AuthState AuthState::withStatus(ZunoStatus next) const {
    AuthState state = *this;
    state.status = next;
    return state;
}

// An earlier error is kept; chain withoutError to drop it as well.
AuthState AuthState::withUser(ZunoStatus next, std::optional<AppUser> nextUser) const {
    AuthState state = withStatus(next);
    state.user = std::move(nextUser);
    return state;
}

AuthState AuthState::withoutError(ZunoStatus next) const {
    AuthState state = withStatus(next);
    state.errorMessage.reset();
    state.errorCode.reset();
    return state;
}

AuthState AuthState::withError(ZunoStatus next, QString message, std::optional<QString> code) const {
    AuthState state = withStatus(next);
    state.errorMessage = std::move(message);
    if (code) {
        state.errorCode = std::move(code);
    }
    return state;
}
