/*
 * Fills two fixed lists of route names. Each list is built on the first call and shared from then
 * on, so callers get a reference that stays valid.
 */
#include "start/router/main_route_name.h"

namespace MainRouteName {

const QStringList& routesAllowedWithoutLogin() {
    static const QStringList names{initialization, signUp, splash, onboarding};
    return names;
}

// A page whose name is absent here stays open to signed-out users, since redirectFor() acts only
// on names in this list.
const QStringList& routesRequiringAuthentication() {
    static const QStringList names{home,
                                   chatHistory,
                                   chatHistoryDetail,
                                   discovery,
                                   newTranscription,
                                   account,
                                   systemMessageEditor,
                                   camera,
                                   prompts,
                                   camera,
                                   prompts,
                                   recipe,
                                   editor,
                                   communityDetail,
                                   communityCreate,
                                   profileFeed};
    return names;
}

}  // namespace MainRouteName
