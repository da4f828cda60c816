#pragma once

#include <QString>
#include <QStringList>

/// The route names and the two name lists the sign-in redirect reads.
namespace MainRouteName {
inline const QString initialization = QStringLiteral("initialization");
inline const QString signUp = QStringLiteral("signUp");
inline const QString splash = QStringLiteral("splash");
inline const QString onboarding = QStringLiteral("onboarding");
inline const QString home = QStringLiteral("home");
inline const QString chatHistory = QStringLiteral("chatHistory");
inline const QString chatHistoryDetail = QStringLiteral("chatHistoryDetail");
inline const QString discovery = QStringLiteral("discovery");
inline const QString newTranscription = QStringLiteral("newTranscription");
inline const QString account = QStringLiteral("account");
inline const QString systemMessageEditor = QStringLiteral("systemMessageEditor");
inline const QString camera = QStringLiteral("camera");
inline const QString prompts = QStringLiteral("prompts");
inline const QString recipe = QStringLiteral("recipe");
inline const QString editor = QStringLiteral("editor");
inline const QString profileFeed = QStringLiteral("profileFeed");
inline const QString communityCreate = QStringLiteral("community_create");
inline const QString communityDetail = QStringLiteral("community_detail");

/// Written to the debug log by the redirect; decides nothing.
const QStringList& routesAllowedWithoutLogin();
/// The names a signed-out user is sent to the splash page from.
const QStringList& routesRequiringAuthentication();
}  // namespace MainRouteName
