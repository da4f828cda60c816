/*
 * Checks the message toasts from the service call to the card on screen: placement, lifetime,
 * replacement, closing, retry and the wording of cloud storage errors. The fixture builds a host
 * on a window and names that window as the service's navigator, so a message sent through the
 * static service appears in this host. Time comes from a fake clock, which lets the tests step to
 * the millisecond at which a toast must go. Some tests build a card directly, to look at it alone
 * or to pass it to the host with their own placement. Dismissed toasts may be deleted when the
 * list is read, so pointers taken earlier must not be used after that.
 */
#include "app/shared/kit_harness.h"
#include "core/exceptions/supabase_chat_error.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/error_handling/cloud_storage_error_handler.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_close_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_message_toast.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

class ToastTest : public ::testing::Test {
protected:
    // The window is shown here because the tests read real geometry and press through its native
    // window.
    ToastTest() : harness({900, 600}) {
        host = new ToastHost(harness.root.get(), clock);
        GlobalMessageService::setNavigator(harness.root.get());
        harness.root->show();
    }
    // Runs before the members are destroyed, so the static service does not keep a pointer to a
    // window that is gone.
    ~ToastTest() override { GlobalMessageService::setNavigator(nullptr); }

    // Carries out pending deleteLater calls before it reads the list. A toast pointer taken before
    // a dismissal may dangle after this call.
    QList<ZunoMessageToast*> onScreen() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host->toasts();
    }

    // Builds a card without showing it. The test either passes it to the host or deletes it.
    // Closing it dismisses whatever the host has on screen, as the service's toasts do.
    ZunoMessageToast* card(MessageType type, std::optional<QString> message = std::nullopt,
                           std::function<void()> onRetry = {}, std::optional<QString> retryLabel = {}) {
        ZunoMessageToast::Options options;
        options.type = type;
        options.message = std::move(message);
        options.onRetry = std::move(onRetry);
        options.retryLabel = std::move(retryLabel);
        options.context = harness.root.get();
        return new ZunoMessageToast(options, [this] { host->dismissAll(); });
    }

    // Declared before the harness, so it is destroyed after the window and the widgets in it.
    FakeClock clock;
    KitHarness harness;
    ToastHost* host = nullptr;
};

// Both messages are sent with no clock step between them, so the first goes because it is replaced
// and not because its time ran out.
TEST_F(ToastTest, ANewToastReplacesTheOneOnScreen) {
    GlobalMessageService::show(MessageType::success, QStringLiteral("Copied"));
    GlobalMessageService::show(MessageType::error, QStringLiteral("Could not save the file"));
    const auto toasts = onScreen();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front()->options().type, MessageType::error);
    EXPECT_EQ(toasts.front()->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(),
              QStringLiteral("Could not save the file"));
    EXPECT_EQ(toasts.front()->findChild<QLabel*>(QStringLiteral("toastTitle"))->text(),
              QStringLiteral("Error"));
    harness.snap(QStringLiteral("toast_error_bottom_centre"));
    const auto* close = toasts.front()->findChild<ZunoCloseButton*>()->findChild<ZunoSVGIcon*>();
    // The expected colour is read again inside the callback, so a glyph that kept the colour of
    // the earlier theme would fail.
    harness.inEachTheme([&](const QString& theme) {
        EXPECT_EQ(close->options().color, ZunoContextExtension::colorScheme(close).onPrimary)
            << "the close glyph follows the theme"
            << " " << qPrintable(theme);
    });
}

TEST_F(ToastTest, ServiceToastSitsAtTheBottomCentreAndGoesAfterFiveSeconds) {
    GlobalMessageService::show(MessageType::info, QStringLiteral("Saved"));
    ASSERT_EQ(onScreen().size(), 1);
    const ZunoMessageToast* toast = onScreen().front();
    // QRect::bottom() is top plus height minus one, so one is added to get the real edge. In a
    // window 600 high that edge lies at 570.
    EXPECT_EQ(toast->geometry().bottom() + 1, harness.root->height() - 30);
    // Whole-pixel centres can differ by one when the widths are odd and even.
    EXPECT_NEAR(toast->geometry().center().x(), harness.root->rect().center().x(), 1);
    // One millisecond short of the five seconds; the next step lands exactly on the limit.
    clock.advance(4999ms);
    EXPECT_EQ(onScreen().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(onScreen().isEmpty());
}

// The first toast would end at 5000 ms and the second, sent at 3000, at 8000. The check at 6000
// fails if the first timer is still able to close its successor, and the one at 8000 shows that
// the second has its own full five seconds.
TEST_F(ToastTest, ReplacedToastsTimerDoesNotCutTheNewOneShort) {
    GlobalMessageService::show(MessageType::info, QStringLiteral("first"));
    clock.advance(3000ms);
    GlobalMessageService::show(MessageType::info, QStringLiteral("second"));
    clock.advance(3000ms);
    ASSERT_EQ(onScreen().size(), 1);
    clock.advance(2000ms);
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastTest, NoNavigatorShowsNothing) {
    GlobalMessageService::setNavigator(nullptr);
    GlobalMessageService::show(MessageType::info, QStringLiteral("lost"));
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastTest, CloseControlDismissesAllToasts) {
    GlobalMessageService::show(MessageType::warning, QStringLiteral("Low disk space"));
    auto* close = onScreen().front()->findChild<ZunoIconButton*>();
    ASSERT_NE(close, nullptr);
    // The click goes straight to the button, whatever lies above it; pressWindowAt covers the path
    // through the window.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(onScreen().isEmpty());
}

// Presses through the window as the pointer gives them, so the window picks the widget under the point.
void pressWindowAt(QWidget* root, QPoint at) {
    // The window handle exists only once the window has been created, which the fixture does by
    // showing it.
    QTest::mouseClick(root->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

TEST_F(ToastTest, APressBesideTheToastsButtonsReachesTheControlUnderIt) {
    int pressed = 0;
    auto* under = harness.add(new QPushButton(QStringLiteral("Under the toast")));
    // Lets the button fill the page, so that it lies behind the toast wherever the toast is
    // placed.
    under->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QObject::connect(under, &QPushButton::clicked, [&pressed] { ++pressed; });
    KitHarness::settle();
    GlobalMessageService::show(MessageType::success, QStringLiteral("Message copied to clipboard"));
    ASSERT_EQ(onScreen().size(), 1);
    ZunoMessageToast* toast = onScreen().front();
    const QLabel* message = toast->findChild<QLabel*>(QStringLiteral("toastMessage"));
    // The label's centre is in its own coordinates and must be mapped to the window's, which the
    // press uses.
    pressWindowAt(harness.root.get(), message->mapTo(harness.root.get(), message->rect().center()));
    EXPECT_EQ(pressed, 1) << "the press on the toast's text went to the button under it";
    ASSERT_EQ(onScreen().size(), 1);

    const QWidget* close = toast->findChild<ZunoCloseButton*>();
    pressWindowAt(harness.root.get(), close->mapTo(harness.root.get(), close->rect().center()));
    EXPECT_TRUE(onScreen().isEmpty()) << "the toast's own close control still closes it";
    // Still one: the press on the close control was not passed on to the button below as well.
    EXPECT_EQ(pressed, 1);
}

TEST_F(ToastTest, AToastKeepsClearOfTheControlThatCausedIt) {
    auto* page = harness.add(new QWidget);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(page);
    // The stretch pushes the button down and the spacing below lifts it a little, which puts it at
    // the bottom centre, where a toast normally sits.
    column->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"), page);
    copy->setFixedSize(120, 36);
    QObject::connect(copy, &QPushButton::clicked, [] {
        GlobalMessageService::show(MessageType::success, QStringLiteral("Message copied to clipboard"));
    });
    column->addWidget(copy, 0, Qt::AlignHCenter);
    column->addSpacing(36);
    KitHarness::settle();
    pressWindowAt(harness.root.get(), copy->mapTo(harness.root.get(), copy->rect().center()));
    ASSERT_EQ(onScreen().size(), 1);
    const int margin = ZunoMessageToast::kOuterMargin;
    // The widget is larger than the visible card by this margin on every side. Only the card
    // itself has to stay clear of the button.
    const QRect card = onScreen().front()->geometry().adjusted(margin, margin, -margin, -margin);
    EXPECT_FALSE(card.intersects(QRect(copy->mapTo(harness.root.get(), QPoint()), copy->size())))
        << "the toast covers the button that caused it";
    EXPECT_NEAR(card.center().x(), harness.root->rect().center().x(), 1) << "still centred";
    EXPECT_TRUE(harness.root->rect().contains(card));
    harness.snap(QStringLiteral("toast_above_its_cause"));
}

// A card without a message is 376 wide and has no message label at all. A single letter already
// gives 450, so the width depends on whether there is a message and not on its length.
TEST_F(ToastTest, CardWidthFollowsTheMessageAndWarningSharesTheErrorGlyph) {
    auto* bare = card(MessageType::warning);
    EXPECT_EQ(bare->cardWidth(), 376);
    EXPECT_EQ(bare->findChild<QLabel*>(QStringLiteral("toastMessage")), nullptr);
    EXPECT_EQ(bare->findChild<ZunoSVGIcon*>()->options().glyph, ZunoGlyph::error);
    EXPECT_EQ(bare->kindColor().rgba(), 0xFFFC9E11u);
    auto* withText = card(MessageType::error, QStringLiteral("x"));
    EXPECT_EQ(withText->cardWidth(), 450);
    EXPECT_EQ(withText->kindColor().rgba(), 0xFFDD2D3Au);
    EXPECT_TRUE(withText->findChild<QLabel*>(QStringLiteral("toastMessage"))->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    // These cards were not handed to the host, so the test deletes them.
    delete bare;
    delete withText;
}

TEST_F(ToastTest, RetryRunsTheCallbackBeforeDismissing) {
    QStringList order;
    auto* toast = card(
        MessageType::error,
        QStringLiteral("Upload failed. Check your connection and try again; the file stays "
                       "attached until it is sent."),
        [&] { order << QStringLiteral("retry:%1").arg(host->toasts().size()); }, QStringLiteral("Retry"));
    // Passes an explicit placement, where the service's messages go to the bottom centre.
    host->show(toast, 5000ms, ToastPlacement{Qt::AlignTop | Qt::AlignHCenter, QPoint(0, 0)});
    harness.snap(QStringLiteral("toast_with_retry_top_centre"));
    auto* retry = toast->findChild<ZunoButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->options().text, QStringLiteral("Retry"));
    EXPECT_TRUE(captionFits(*retry)) << "the action shows its whole label";
    EXPECT_EQ(retry->height(), 52);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(order, QStringList{QStringLiteral("retry:1")});
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastTest, RetryWithoutALabelHasAnEmptyCaption) {
    // An empty lambda is still a callback, so the button is made even though it has nothing to do
    // and no label.
    auto* toast = card(MessageType::error, QStringLiteral("x"), [] {});
    auto* retry = toast->findChild<ZunoButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->options().text.isEmpty());
    EXPECT_EQ(retry->options().style, ZunoButtonStyle::outlined);
    delete toast;
}

// One error given to the handler and the toast that must come of it.
struct CloudErrorCase {
    const char* name;
    // Makes the exception when the test runs, so the table holds no live exceptions.
    std::function<std::exception_ptr()> error;
    // Whether the caller passes a retry callback. This differs from offersRetry, since an error
    // that is not recoverable gets no button even with a callback.
    bool givesRetry;
    QString message;
    bool offersRetry;
    // Time on the fake clock after which the toast must be gone.
    std::chrono::milliseconds lifetime;
};

void PrintTo(const CloudErrorCase& row, std::ostream* out) {
    *out << row.name;
}

// Takes only the parameter interface, because ToastTest already derives from ::testing::Test and
// TestWithParam would add that base a second time.
class CloudErrorToast : public ToastTest, public ::testing::WithParamInterface<CloudErrorCase> {};

TEST_P(CloudErrorToast, SitsAtTheTopWithRetryOnlyForARecoverableError) {
    int retries = 0;
    // Stays empty when the row gives no callback, which the handler must take as having nothing to
    // retry.
    std::function<void()> onRetry;
    if (GetParam().givesRetry) {
        onRetry = [&] { ++retries; };
    }
    // Blocks until the handler's task has finished, so the toast can be looked for straight away.
    QCoro::waitFor(CloudStorageErrorHandler::handleError(harness.root.get(), GetParam().error(),
                                                         QStringLiteral("send message"), onRetry));
    ASSERT_EQ(onScreen().size(), 1);
    ZunoMessageToast* toast = onScreen().front();
    EXPECT_EQ(toast->options().type, MessageType::error);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(), GetParam().message);
    EXPECT_EQ(toast->geometry().top(), 75);
    EXPECT_NEAR(toast->geometry().center().x(), harness.root->rect().center().x(), 1);
    auto* retry = toast->findChild<ZunoButton*>(QStringLiteral("retryButton"));
    EXPECT_EQ(retry != nullptr, GetParam().offersRetry);
    if (retry != nullptr) {
        EXPECT_EQ(retry->options().text, QStringLiteral("Retry"));
        EXPECT_TRUE(captionFits(*retry));
    }
    // For a lifetime of 6000 ms this steps to 5999, where the toast must still be up, and then to
    // 6000, where it must be gone.
    clock.advance(GetParam().lifetime - 1ms);
    EXPECT_EQ(onScreen().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(onScreen().isEmpty());
    // Nothing pressed the button, so a toast that runs out must not retry by itself.
    EXPECT_EQ(retries, 0);
}

// The two timeouts differ only in the callback: with it the toast has a button and lasts 6000 ms,
// without it there is no button and 5000 ms. The refused connection has a callback and still gets
// the plain form.
INSTANTIATE_TEST_SUITE_P(
    Errors, CloudErrorToast,
    ::testing::Values(
        CloudErrorCase{
            "timeout_with_callback",
            [] {
                return std::make_exception_ptr(
                    NetworkError(QStringLiteral("upload timed out"), QStringLiteral("CONNECTION_TIMEOUT")));
            },
            true,
            QStringLiteral("Connection timed out. Please check your internet connection and try again."),
            true, 6000ms},
        CloudErrorCase{
            "timeout_without_callback",
            [] {
                return std::make_exception_ptr(
                    NetworkError(QStringLiteral("upload timed out"), QStringLiteral("CONNECTION_TIMEOUT")));
            },
            false,
            QStringLiteral("Connection timed out. Please check your internet connection and try again."),
            false, 5000ms},
        CloudErrorCase{"refused_connection_is_not_recoverable",
                       [] { return std::make_exception_ptr(std::runtime_error("connection refused")); }, true,
                       QStringLiteral("Network error occurred. Please check your connection and try again."),
                       false, 5000ms}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty numbered words need more than four lines at the card's width, so the limit is really put
// to use.
TEST_F(ToastTest, LongMessageIsCutAtFourLines) {
    QString longText;
    for (int i = 0; i < 40; ++i) {
        longText += QStringLiteral("word%1 ").arg(i);
    }
    auto* toast = card(MessageType::success, longText);
    // The card has to be shown before its label has a height worth measuring.
    host->show(toast, 5000ms);
    auto* label = toast->findChild<QLabel*>(QStringLiteral("toastMessage"));
    // The limit follows the font in use, with two pixels to spare: a line spacing of 16 gives 66.
    EXPECT_LE(label->height(), QFontMetrics(label->font()).lineSpacing() * 4 + 2);
    harness.snap(QStringLiteral("toast_success_long"));
}

}  // namespace
