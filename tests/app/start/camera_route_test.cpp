/*
 * Checks what the camera route does on a desktop: the page appears, says that the camera is for
 * mobile devices, leaves one error toast and returns to the earlier location. The harness joins
 * the app's router, a toast host and a shared attachment holder in one window, and moves to a
 * starting location so there is somewhere to go back to. The test first looks at the page right
 * after the push, while it still exists, and then turns the event loop and checks what is left. It
 * runs once per theme.
 */
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "core/state/cubit_scope.h"
#include "data/services/file_picker_service.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/page/camera_page.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/shared/kit_harness.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The app's own router in a themed window with a toast host and the shared attachment holder above it.
struct CameraRouteHarness {
    // The scope sits on the window's root, so a page the navigator builds below it can look up the
    // shared holder.
    explicit CameraRouteHarness(ZunoThemeData theme) : window({900, 600}, std::move(theme)) {
        (new CubitScope(window.root.get()))->provide<FileAttachmentCubit>(attachments, false);
        toasts = new ToastHost(window.root.get());
        window.add(router.router().navigator());
        GlobalMessageService::setNavigator(router.router().navigator());
        window.root->show();
        router.router().go(QStringLiteral("/before-the-camera"));
        settleEvents();
    }
    // Clears the service before the router and its navigator are destroyed with the members.
    ~CameraRouteHarness() { GlobalMessageService::setNavigator(nullptr); }

    // Members are built in this order and destroyed in reverse, so the window outlives the router
    // placed in it.
    KitHarness window;
    std::shared_ptr<FileAttachmentCubit> attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    MainRouter router{nullptr, nullptr};
    ToastHost* toasts = nullptr;
};

struct CameraTheme {
    const char* name;
    bool dark;
};

class CameraRouteTest : public ::testing::TestWithParam<CameraTheme> {};

TEST_P(CameraRouteTest, onTheDesktopItSaysSoOnceAndGoesBack) {
    CameraRouteHarness h(GetParam().dark ? ZunoTheme::darkThemeData() : ZunoTheme::lightThemeData());
    ZunoRouter& router = h.router.router();
    router.push(QStringLiteral("/camera"));

    // Drawn before the page's first turn of the event loop, which closes it.
    QPointer<CameraPage> page = h.window.root->findChild<CameraPage*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(CubitScope::of<FileAttachmentCubit>(page), h.attachments) << "the shared holder is handed on";
    const auto* text = page->findChild<QLabel*>(QStringLiteral("cameraOnlyMobileText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Camera is only available on mobile devices"));
    // The text is cut when its drawn width is more than the label's.
    EXPECT_FALSE(text->fontMetrics().horizontalAdvance(text->text()) > text->width()) << "the text is cut";
    TestScreenshots::save(h.window.root.get(),
                          QStringLiteral("camera_page_") + QLatin1String(GetParam().name));

    // Nothing may turn the event loop between the push and this point, or the page could close
    // before it is checked. Two rounds give the page time to close and would also let a repeated
    // message show up in the count.
    settleEvents();
    settleEvents();
    const QList<ZunoMessageToast*> shown = h.toasts->toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->options().type, MessageType::error);
    EXPECT_EQ(shown.first()->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(),
              QStringLiteral("Camera is only available on mobile devices"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/before-the-camera"));
    // The page may be deleted already or merely hidden; both count as closed.
    EXPECT_TRUE(!page || !page->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Themes, CameraRouteTest,
                         ::testing::Values(CameraTheme{"dark", true}, CameraTheme{"light", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
