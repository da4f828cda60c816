/*
 * Drives the sign-in screen inside a routed app window and checks when it navigates, what it shows
 * and what blocks a sign-in. A test builds an AccountScreensWorld, calls start(), then clicks,
 * ticks and moves time by exact amounts; results are read from the router's location, the toasts,
 * the browser's opened pages and the widgets themselves. A ScriptedSignInService is passed where a
 * test needs a fixed outcome or a count of sign-in calls. The agreement has to be ticked before a
 * press can reach the service, so tests that want a sign-in call tickTerms before clickGoogle.
 * Widgets are found by object name, so renaming one in the screen breaks its lookups here.
 */
#include "features/auth/page/splash_screen.h"

#include "features/auth/widgets/social_login_button.h"
#include "features/auth/widgets/star_field_background.h"
#include "shared/widgets/confetti_widget.h"

#include "app/features/account/account_screens_world.h"
#include "support/text_contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

AppUser splashAda() {
    AppUser user;
    user.id = QString::fromLatin1(LocalBackend::kAdaId);
    user.email = QString::fromLatin1(LocalBackend::kAdaEmail);
    user.displayName = QStringLiteral("Ada Lovelace");
    user.provider = QStringLiteral("google");
    return user;
}

// Compared as a whole with the toast's text, so a change of wording in the screen has to be
// repeated here.
const QString kMustAcceptTerms = QStringLiteral(
    "You must accept the Terms of Use and Privacy Policy before signing in. Please check the "
    "agreement checkbox below.");

// Every shown label of the sign-in screen is whole, the agreement's text starts beside its checkbox and
// the Google button shows its whole label.
void expectSplashShownWhole(AccountScreensWorld& world) {
    const QWidget* root = world.root.get();
    expectShownLabelsWhole(root, false);
    const auto* box = world.find<QCheckBox>(QStringLiteral("termsCheckbox"));
    const auto* terms = world.find<QLabel>(QStringLiteral("termsText"));
    // Both tops are mapped into the root's coordinates, so the two widgets may have different
    // parents. The tops may differ by up to 6 pixels either way: 100 and 106 pass, 100 and 107
    // fail.
    EXPECT_LE(std::abs(box->mapTo(root, QPoint(0, 0)).y() - terms->mapTo(root, QPoint(0, 0)).y()), 6)
        << "the agreement's text starts beside its checkbox";
    // The style is asked for the indicator alone, because the checkbox widget can be larger than
    // the square it draws.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The rectangle is in window coordinates because the picture is grabbed from the window. It
    // reaches 3 pixels beyond the indicator on each side, so the contrast is measured against the
    // screen around it: an 18x18 indicator at (20, 40) gives 24x24 at (17, 37).
    const QRect around(box->mapTo(root->window(), indicator.topLeft()) - QPoint(3, 3),
                       indicator.size() + QSize(6, 6));
    EXPECT_GE(TextContrast::inBox(root->window()->grab().toImage(), around), TextContrast::kLeast)
        << "the agreement's checkbox stands out from the screen";
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    const auto* google = world.find<SocialLoginButton>(QStringLiteral("googleSignInButton"));
    ASSERT_NE(google, nullptr);
    // The button may be up to 40 pixels narrower than its size hint: with a hint of 300 a width of
    // 260 passes and 259 fails.
    EXPECT_GE(google->width(), google->sizeHint().width() - 40) << "the button's label is cut";
}

// Sends a real mouse press and release to the middle of the button, so a disabled or loading
// button gets the chance to refuse it. Pending events are settled before returning, so callers can
// check the outcome at once.
void clickGoogle(AccountScreensWorld& world) {
    QTest::mouseClick(world.find<SocialLoginButton>(QStringLiteral("googleSignInButton")), Qt::LeftButton);
    settleEvents();
}

// Sets the state directly instead of clicking, so the result does not depend on the current state,
// and asking for the state the box already has changes nothing.
void tickTerms(AccountScreensWorld& world, bool on) {
    world.find<QCheckBox>(QStringLiteral("termsCheckbox"))->setChecked(on);
    settleEvents();
}

// Visibility is asked relative to the root, so the answer depends on the block and the parents
// between them, not on whether the window itself is on screen.
bool errorBlockShown(AccountScreensWorld& world) {
    return world.find<QWidget>(QStringLiteral("signInErrorBlock"))->isVisibleTo(world.root.get());
}

// A missing label gives "(none)", so a comparison fails with a readable text instead of crashing
// on a null pointer.
QString splashLabel(AccountScreensWorld& world, const char* name) {
    const auto* label = world.find<QLabel>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(none)");
}

TEST(SplashScreen, ASignedInStartGoesHomeAfter100msOnce) {
    auto scripted = std::make_shared<ScriptedSignInService>();
    scripted->user = splashAda();
    AccountScreensWorld world(scripted);
    world.start();
    ASSERT_EQ(world.location(), QStringLiteral("/splash"));
    QStringList visited;
    // Connected after start(), so the arrival at /splash is not recorded and the list holds only
    // later navigations.
    QObject::connect(&world.router->router(), &ZunoRouter::locationChanged,
                     [&](const QString& location) { visited.append(location); });

    // 99 ms must bring nothing and the next 1 ms completes the 100. The further 2 s leave room for
    // a second navigation, which would show as an extra entry in the list.
    world.advance(99ms);
    EXPECT_TRUE(visited.isEmpty());
    world.advance(1ms);
    world.advance(2s);
    EXPECT_EQ(visited, QStringList{QStringLiteral("/home")}) << "the listener schedules no second navigation";
}

TEST(SplashScreen, ASignedOutStartShowsTheSignInScreenAndConfettiAfterOneSecond) {
    AccountScreensWorld world;
    world.start();
    ASSERT_EQ(world.location(), QStringLiteral("/splash"));
    auto* splash = world.find<SplashScreen>(QStringLiteral("splashScreen"));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(world.find<StarFieldBackground>(QStringLiteral("starFieldBackground"))->isTwinkling());
    // 999 ms plus 1 ms pins the start of the burst to exactly one second.
    world.advance(999ms);
    EXPECT_FALSE(splash->showConfetti());
    world.advance(1ms);
    EXPECT_TRUE(splash->showConfetti());
    EXPECT_EQ(world.find<SuccessConfettiWidget>(QStringLiteral("splashConfetti"))->playCount(), 1);
    // The flag clears when the burst completes, but pieces already in the air may still be drawn,
    // which is why the picture waits for another particle lifetime.
    world.advance(3s);
    EXPECT_FALSE(splash->showConfetti()) << "the burst's completion clears the flag";
    EXPECT_FALSE(errorBlockShown(world));
    EXPECT_FALSE(world.find<QLabel>(QStringLiteral("signInUnavailableNote")));
    // The last pieces fall past the window within their lifetime; the picture shows the screen after them.
    world.advance(SuccessConfettiWidget::kParticleLifetime);
    // The pictures need a still screen, so the confetti must have stopped before they are taken.
    EXPECT_FALSE(world.find<SuccessConfettiWidget>(QStringLiteral("splashConfetti"))->isAnimating());
    world.snapInBothThemes(QStringLiteral("splash_signed_out"), [&] { expectSplashShownWhole(world); });
}

// Repeats the layout checks at the narrow width, where texts wrap most and are likeliest to be
// cut.
TEST(SplashScreen, TheNarrowWindowKeepsEveryTextWhole) {
    AccountScreensWorld world(nullptr, AccountScreensWorld::kNarrow);
    world.start();
    world.snapInBothThemes(QStringLiteral("splash_signed_out_narrow"),
                           [&] { expectSplashShownWhole(world); });
}

TEST(SplashScreen, WithoutTheAgreementAPressOnlyToastsAndUntickingBlocksAgain) {
    auto scripted = std::make_shared<ScriptedSignInService>();
    AccountScreensWorld world(scripted);
    world.start();
    clickGoogle(world);
    EXPECT_EQ(scripted->signInCalls, 0);
    EXPECT_EQ(world.toastMessages(), QStringList{kMustAcceptTerms});

    // Ticking and unticking before the second press tells a screen that reads the box's present
    // state from one that only remembers that it was once ticked.
    tickTerms(world, true);
    tickTerms(world, false);
    clickGoogle(world);
    EXPECT_EQ(scripted->signInCalls, 0) << "unticked again, the agreement blocks the sign-in";
    tickTerms(world, true);
    clickGoogle(world);
    // The one call also proves that the earlier zeros came from the agreement and not from clicks
    // that missed the button.
    EXPECT_EQ(scripted->signInCalls, 1);
}

// Follows the whole path: tick, press, browser, callback, a signed-in state at once, and the move
// to /home half a second later.
TEST(SplashScreen, ASignInAgainstTheBackendLandsOnHome500msLater) {
    AccountScreensWorld world;
    world.start();
    tickTerms(world, true);
    clickGoogle(world);
    // Stops the test here if no browser was opened, since the callback delivered below would then
    // answer nothing.
    ASSERT_EQ(world.browser.opened.size(), 1) << "the press starts the browser sign-in";
    auto* google = world.find<SocialLoginButton>(QStringLiteral("googleSignInButton"));
    EXPECT_TRUE(google->options().loading);
    world.snapInBothThemes(QStringLiteral("splash_loading"), [&] { expectSplashShownWhole(world); });
    // The count is taken just before the second press, so the comparison shows that this press
    // alone opened nothing.
    const int pressesBefore = int(world.browser.opened.size());
    clickGoogle(world);
    EXPECT_EQ(world.browser.opened.size(), pressesBefore) << "a loading button takes no taps";

    world.deliverCallback(QString::fromLatin1(LocalBackend::kAdaId));
    // The user is signed in as soon as the callback is handled, yet the screen stays and
    // celebrates; only the navigation is delayed.
    EXPECT_TRUE(world.auth->isAuthenticated());
    EXPECT_EQ(world.location(), QStringLiteral("/splash"));
    EXPECT_TRUE(world.find<SplashScreen>(QStringLiteral("splashScreen"))->showConfetti());
    // 499 ms must still show /splash and 1 ms more must show /home, so the delay is exactly 500
    // ms.
    world.advance(499ms);
    EXPECT_EQ(world.location(), QStringLiteral("/splash"));
    world.advance(1ms);
    EXPECT_EQ(world.location(), QStringLiteral("/home"));
}

// One sign-in outcome and what the screen must show for it. The name becomes part of the test's
// name and of the picture's name, so it must be unique and hold only letters, digits and
// underscores. The title, message and retryShown are compared only when blockShown is true.
struct SplashErrorCase {
    const char* name;
    AuthResult result;
    bool blockShown;
    const char* title;
    const char* message;
    bool retryShown;
};

class SplashErrors : public ::testing::TestWithParam<SplashErrorCase> {};

TEST_P(SplashErrors, TheErrorBlockFollowsTheCode) {
    const SplashErrorCase& row = GetParam();
    auto scripted = std::make_shared<ScriptedSignInService>();
    scripted->signInResult = row.result;
    AccountScreensWorld world(scripted);
    world.start();
    // Without the tick the press would end in the agreement toast and the scripted failure would
    // never be returned.
    tickTerms(world, true);
    clickGoogle(world);

    EXPECT_EQ(errorBlockShown(world), row.blockShown);
    EXPECT_FALSE(world.find<SocialLoginButton>(QStringLiteral("googleSignInButton"))->options().loading)
        << "after a failure the button takes taps again";
    // A hidden block has no texts worth comparing, so the cancelled row ends here.
    if (!row.blockShown) {
        return;
    }
    EXPECT_EQ(splashLabel(world, "signInErrorTitle"), QString::fromUtf8(row.title));
    EXPECT_EQ(splashLabel(world, "signInErrorMessage"), QString::fromUtf8(row.message));
    EXPECT_EQ(world.find<QPushButton>(QStringLiteral("signInRetryButton"))->isVisibleTo(world.root.get()),
              row.retryShown);
    world.snapInBothThemes(QStringLiteral("splash_error_%1").arg(QLatin1String(row.name)),
                           [&] { expectSplashShownWhole(world); });
}

// The failure's own message differs from the expected one in each row that shows the block, which
// proves that the text is chosen by the error type. In the network row the service says "Please
// check your internet connection and try again." and the screen must show the longer "Unable to
// connect..." text.
INSTANTIATE_TEST_SUITE_P(
    Codes, SplashErrors,
    ::testing::Values(
        SplashErrorCase{
            "cancelled",
            AuthResult::failure(QStringLiteral("Sign in was cancelled."), AuthErrorType::cancelled), false,
            "", "", false},
        SplashErrorCase{
            "network",
            AuthResult::failure(QStringLiteral("Please check your internet connection and try again."),
                                AuthErrorType::network),
            true, "Connection Error",
            "Unable to connect to the authentication service. Please check your internet connection "
            "and try again.",
            true},
        SplashErrorCase{
            "serviceUnavailable",
            AuthResult::failure(QStringLiteral("Too many authentication attempts. Please try again later."),
                                AuthErrorType::serviceUnavailable),
            true, "Service Unavailable",
            "The authentication service is currently unavailable. This is usually temporary - please "
            "try again in a few minutes.",
            true},
        SplashErrorCase{"unknown",
                        AuthResult::failure(QStringLiteral("An unexpected error occurred. Please try again."),
                                            AuthErrorType::unknown),
                        true, "Sign In Error",
                        "Something unexpected happened during sign in. Please try again, and if the problem "
                        "persists, contact support.",
                        true}),
    [](const ::testing::TestParamInfo<SplashErrorCase>& info) { return std::string(info.param.name); });

// A status check that fails leaves an error without a code: the raw message under the fallback title.
TEST(SplashScreen, AnErrorWithoutCodeShowsTheRawMessageAndTryAgainOnlyRechecks) {
    auto service = std::make_shared<StatusCheckFailingService>();
    AccountScreensWorld world(service);
    world.start();
    // No sign-in has been pressed: the block comes from the status check made during start().
    ASSERT_TRUE(errorBlockShown(world));
    EXPECT_EQ(splashLabel(world, "signInErrorTitle"), QStringLiteral("Sign In Error"));
    EXPECT_EQ(splashLabel(world, "signInErrorMessage"),
              QStringLiteral("Failed to check authentication status: keyring locked"));
    EXPECT_TRUE(world.find<QPushButton>(QStringLiteral("signInRetryButton"))->isVisibleTo(world.root.get()));

    QTest::mouseClick(world.find<QPushButton>(QStringLiteral("signInRetryButton")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(errorBlockShown(world)) << "the retry re-checks; the error stays";
    EXPECT_EQ(world.location(), QStringLiteral("/splash"));
}

TEST(SplashScreen, TryAgainAfterAFailedSignInKeepsTheBlockWhileSignedOut) {
    auto scripted = std::make_shared<ScriptedSignInService>();
    scripted->signInResult = AuthResult::failure(
        QStringLiteral("An unexpected error occurred. Please try again."), AuthErrorType::unknown);
    AccountScreensWorld world(scripted);
    world.start();
    tickTerms(world, true);
    clickGoogle(world);
    ASSERT_TRUE(errorBlockShown(world));
    QTest::mouseClick(world.find<QPushButton>(QStringLiteral("signInRetryButton")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(errorBlockShown(world));
    // The one call is the first press. The box is still ticked, so the agreement cannot be what
    // kept the retry from signing in.
    EXPECT_EQ(scripted->signInCalls, 1) << "the retry starts no new sign-in";
}

TEST(SplashScreen, ALegalLinkThatCannotOpenToastsItsText) {
    AccountScreensWorld world;
    world.start();
    auto* terms = world.find<QLabel>(QStringLiteral("termsText"));
    // The signal is emitted directly, so the test needs no position of the link inside the text.
    // The argument is the link's target, by which the screen tells the two documents apart.
    Q_EMIT terms->linkActivated(QStringLiteral("terms"));
    settleEvents();
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Could not open Terms of Use")});
    Q_EMIT terms->linkActivated(QStringLiteral("privacy"));
    settleEvents();
    // The list is compared as a whole: by now it must hold the second text and no longer the
    // first.
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Could not open Privacy Policy")});
}

TEST(SplashScreen, TabReachesEachLegalLinkAfterTheBoxAndReturnOpensIt) {
    AccountScreensWorld world;
    world.start();
    // Keyboard focus needs an active window, and activation can arrive later, hence the wait for
    // the box to have focus before any key is sent.
    world.root->activateWindow();
    auto* box = world.find<QCheckBox>(QStringLiteral("termsCheckbox"));
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
    const QStringList expected{QStringLiteral("Could not open Terms of Use"),
                               QStringLiteral("Could not open Privacy Policy")};
    // Both links live in one label, so the focus widget is the same in both passes and only the
    // toast tells which link is current. The first Tab goes from the box to Terms of Use, the
    // second moves inside the label to Privacy Policy.
    for (qsizetype link = 0; link < expected.size(); ++link) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), world.find<QLabel>(QStringLiteral("termsText")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settleEvents();
        EXPECT_EQ(world.toastMessages(), QStringList{expected.at(link)});
    }
    // The third Tab has no link left to go to, so focus must move on instead of being trapped in
    // the label.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), world.find<QLabel>(QStringLiteral("termsText")))
        << "Tab leaves the text after its last link";
}

TEST(SplashScreen, WithoutABackendTheButtonIsDisabledAndSaysWhy) {
    AccountScreensWorld world(nullptr, AccountScreensWorld::kDesktop, false);
    world.start();
    auto* google = world.find<SocialLoginButton>(QStringLiteral("googleSignInButton"));
    EXPECT_FALSE(google->options().enabled);
    const auto* note = world.find<QLabel>(QStringLiteral("signInUnavailableNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Sign-in needs a backend: set QUILLOX_BACKEND_URL")));
    // The box is ticked so that the agreement cannot be the reason why the press does nothing. The
    // empty toast list shows that the disabled button takes no press at all.
    tickTerms(world, true);
    clickGoogle(world);
    EXPECT_TRUE(world.browser.opened.isEmpty());
    EXPECT_TRUE(world.toastMessages().isEmpty());
    world.snapInBothThemes(QStringLiteral("splash_no_backend"), [&] { expectSplashShownWhole(world); });
}

TEST(SplashScreen, TheStarsStopWhileTheScreenIsHidden) {
    AccountScreensWorld world;
    world.start();
    auto* stars = world.find<StarFieldBackground>(QStringLiteral("starFieldBackground"));
    ASSERT_TRUE(stars->isTwinkling());
    // The window is hidden, not the star field itself, so the stars must react to becoming
    // invisible through a parent.
    world.root->hide();
    EXPECT_FALSE(stars->isTwinkling());
    world.root->show();
    EXPECT_TRUE(stars->isTwinkling());
}

}  // namespace
