/*
 * Checks the static functions of MainRouter that decide where a path or a link leads, without
 * building a router or a window. The redirect table crosses every path with three sign-in states
 * and expects a move to the splash screen only for a signed-out user on a protected path. Further
 * tests check the route names given to paths and the in-app targets made from links. An empty
 * optional means "stay here" for a redirect and "ignored" for a link.
 */
#include "start/router/main_router.h"
#include "core/auth/auth_state_source.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// An auth source whose two flags the test sets by hand. The user id follows signedIn, so it is
// empty while signed out or loading.
class TestAuthState final : public AuthStateSource {
public:
    bool signedIn = false;
    bool loading = false;

    bool isSignedIn() const override { return signedIn; }
    bool isLoading() const override { return loading; }
    QString currentUserId() const override { return signedIn ? QStringLiteral("u-ada") : QString(); }
};

// The order matters: redirectRowName uses the value as an index into its list of state names.
enum class SignIn { signedOut, loading, signedIn };

struct RedirectCase {
    const char* name;
    const char* path;
    // Where a signed-out user who is not loading lands; loading and signed-in users are never moved.
    bool signedOutGoesToSplash;
};

// Combine pairs each of the 21 paths with each of the 3 states, which makes 63 tests.
class RedirectTable : public ::testing::TestWithParam<std::tuple<RedirectCase, SignIn>> {};

TEST_P(RedirectTable, SendsOnlySignedOutUsersAwayFromProtectedPaths) {
    const auto& [row, signIn] = GetParam();
    TestAuthState auth;
    // At most one flag is set, and signedOut leaves both false. In the loading state signedIn is
    // false too, so the loading flag alone has to keep the user in place.
    auth.signedIn = signIn == SignIn::signedIn;
    auth.loading = signIn == SignIn::loading;

    const std::optional<QString> target = MainRouter::redirectFor(QString::fromUtf8(row.path), &auth);

    // For example "/camera" gives "/splash" when signed out and no target while loading. "/splash"
    // itself gives no target even when signed out, otherwise the redirect would lead back to
    // itself.
    if (signIn == SignIn::signedOut && row.signedOutGoesToSplash) {
        EXPECT_EQ(target, QStringLiteral("/splash"));
    } else {
        EXPECT_EQ(target, std::nullopt);
    }
}

// The rows marked false show that protection does not come from a prefix: "/discovery/chat-9"
// stays open although "/discovery" is protected. Unknown paths are not moved, and "/Home" shows
// that case counts.
const RedirectCase kPaths[] = {
    {"home", "/home", true},
    {"system_message", "/home/system-message", true},
    {"prompts", "/home/prompts", true},
    {"chat_history", "/chat-history", true},
    {"chat_detail", "/chat-history/chat-42", true},
    {"discovery", "/discovery", true},
    {"new_transcription", "/discovery/new-transcription", true},
    {"account", "/account", true},
    {"camera", "/camera", true},
    {"post_detail", "/discovery/detail/7", true},
    {"post_detail_without_id", "/discovery/detail", true},
    {"recipe", "/recipe", true},
    {"editor", "/editor", true},
    {"splash", "/splash", false},
    {"onboarding", "/onboarding", false},
    {"profile_feed", "/account/feed", true},
    {"create_post", "/discovery/create", true},
    {"old_chat_prefix", "/discovery/chat-9", false},
    {"root", "/", false},
    {"unknown", "/nothing-here", false},
    {"case_differs", "/Home", false},
};

// Joins the row and the state, for example "home_signed_out", so each pair has a name of its own.
std::string redirectRowName(const ::testing::TestParamInfo<std::tuple<RedirectCase, SignIn>>& info) {
    static const char* const kStates[] = {"signed_out", "loading", "signed_in"};
    return std::string(std::get<0>(info.param).name) + "_" + kStates[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Paths, RedirectTable,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(SignIn::signedOut, SignIn::loading,
                                                              SignIn::signedIn)),
                         redirectRowName);

// A chat path counts as a detail path even with nothing after "chat-". The query is not cut off
// before matching, so "/home?text=x" matches no name and gives an empty string.
TEST(RouteNames, PathsMapToTheNamesTheRedirectJudges) {
    EXPECT_EQ(MainRouter::getRouteNameFromPath(QStringLiteral("/chat-history/chat-")),
              QStringLiteral("chatHistoryDetail"));
    EXPECT_EQ(MainRouter::getRouteNameFromPath(QStringLiteral("/discovery/detail/abc")),
              QStringLiteral("community_detail"));
    EXPECT_EQ(MainRouter::getRouteNameFromPath(QStringLiteral("/home?text=x")), QString());
    EXPECT_EQ(MainRouter::getRouteNameFromPath(QStringLiteral("/initialization")),
              QStringLiteral("initialization"));
}

struct LinkCase {
    const char* name;
    const char* link;
    const char* target;  // empty: ignored
};

class DeepLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DeepLinks, OpenOnlyWellFormedPostLinksOfTheAppsScheme) {
    const LinkCase& row = GetParam();
    const std::optional<QString> target = MainRouter::deepLinkTarget(QUrl(QString::fromUtf8(row.link)));
    // Looks at the first character: an empty target starts with the terminating zero and takes the
    // branch for ignored links.
    if (*row.target) {
        EXPECT_EQ(target, QString::fromUtf8(row.target));
    } else {
        EXPECT_EQ(target, std::nullopt);
    }
}

// Accepted links keep only the id, whatever host comes before it. The encoded rows matter because
// decoding turns %2F into a slash and %3F into a question mark, which would let an id change the
// path or add a query. The last two rows stand on either side of the length limit.
INSTANTIATE_TEST_SUITE_P(
    Links, DeepLinks,
    ::testing::Values(
        LinkCase{"post", "com.halvora:///post/abc", "/discovery/detail/abc"},
        LinkCase{"post_with_host", "com.halvora://app/post/abc-42_x", "/discovery/detail/abc-42_x"},
        LinkCase{"detail", "com.halvora:///p/detail/7", "/discovery/detail/7"},
        LinkCase{"uuid", "com.halvora:///post/3f2b8c1e-5d6a-4b7c-9e8f-0a1b2c3d4e5f",
                 "/discovery/detail/3f2b8c1e-5d6a-4b7c-9e8f-0a1b2c3d4e5f"},
        LinkCase{"empty_last_segment", "com.halvora:///p/detail/", ""},
        LinkCase{"sign_in_callback", "com.halvora://login-callback?code=secret", ""},
        LinkCase{"no_post_segment", "com.halvora:///discovery/abc", ""},
        LinkCase{"other_scheme", "https://example.org/post/abc", ""},
        LinkCase{"lookalike_scheme", "com.halvora.evil:///post/abc", ""},
        LinkCase{"encoded_slash", "com.halvora:///post/..%2F..%2Faccount", ""},
        LinkCase{"dot_segments", "com.halvora:///post/..", ""},
        LinkCase{"query_in_id", "com.halvora:///post/abc%3Fx%3D1", ""},
        LinkCase{"too_long",
                 "com.halvora:///post/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ""},
        LinkCase{"longest_allowed",
                 "com.halvora:///post/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                 "/discovery/detail/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test can share the fixture's name, because the table's tests are registered under
// "Links/DeepLinks".
TEST(DeepLinks, IgnoredLinksAreLoggedWithoutTheirQuery) {
    LogCapture capture;
    EXPECT_EQ(MainRouter::deepLinkTarget(QUrl(QStringLiteral("https://example.org/post/abc?token=secret"))),
              std::nullopt);
    // Exactly one line is expected, and the test stops otherwise because first() needs a line to
    // read.
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("[W]")));
    EXPECT_FALSE(capture.lines().first().contains(QStringLiteral("secret")));
}

}  // namespace
