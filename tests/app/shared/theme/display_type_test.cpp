/*
 * Checks how LayoutHelper sorts widths into mobile and desktop. A table feeds the plain function
 * of width and platform with values at the thresholds; the widget-based calls are then read
 * through a KitHarness whose root is resized and whose theme is replaced between reads. The same
 * child is asked each time, so an answer kept from an earlier call would fail. The last tests
 * cover what follows from the type: the font scale and the printed name.
 */
#include "app/shared/kit_harness.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DisplayCase {
    const char* name;
    TargetPlatform platform;
    double width;
    DisplayType expected;
};

class DisplayTypeRule : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTypeRule, FollowsThePlatformThreshold) {
    const DisplayCase& row = GetParam();
    EXPECT_EQ(LayoutHelper::displayTypeFor(row.width, row.platform), row.expected);
}

// The threshold itself counts as desktop: 599 is mobile and 600 desktop on Linux and macOS, 839
// and 840 on Android and iOS. The 700 row would be desktop under the lower threshold, so it shows
// that the platform decides. NaN compares false with every number and has to end up as mobile.
INSTANTIATE_TEST_SUITE_P(
    Widths, DisplayTypeRule,
    ::testing::Values(DisplayCase{"linux_599", TargetPlatform::linuxDesktop, 599, DisplayType::mobile},
                      DisplayCase{"linux_600", TargetPlatform::linuxDesktop, 600, DisplayType::desktop},
                      DisplayCase{"macos_599", TargetPlatform::macOS, 599, DisplayType::mobile},
                      DisplayCase{"macos_600", TargetPlatform::macOS, 600, DisplayType::desktop},
                      DisplayCase{"windows_600", TargetPlatform::windows, 600, DisplayType::desktop},
                      DisplayCase{"android_839", TargetPlatform::android, 839, DisplayType::mobile},
                      DisplayCase{"android_840", TargetPlatform::android, 840, DisplayType::desktop},
                      DisplayCase{"ios_839", TargetPlatform::iOS, 839, DisplayType::mobile},
                      DisplayCase{"ios_840", TargetPlatform::iOS, 840, DisplayType::desktop},
                      DisplayCase{"ios_700", TargetPlatform::iOS, 700, DisplayType::mobile},
                      DisplayCase{"not_a_number", TargetPlatform::linuxDesktop,
                                  std::numeric_limits<double>::quiet_NaN(), DisplayType::mobile}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST(LayoutHelperTest, ReadsTheWindowWidthAndThemePlatformOnEveryCall) {
    ZunoThemeData theme = ZunoTheme::darkThemeData();
    theme.platform = TargetPlatform::android;
    KitHarness harness({839, 400}, theme);
    auto* child = harness.add(new QWidget);
    EXPECT_TRUE(LayoutHelper::isDisplayMobile(child));
    EXPECT_DOUBLE_EQ(LayoutHelper::textScaleOf(child), 0.82);

    harness.root->resize(840, 400);
    EXPECT_TRUE(LayoutHelper::isDisplayDesktop(child));
    EXPECT_DOUBLE_EQ(LayoutHelper::textScaleOf(child), 0.9);

    theme.platform = TargetPlatform::linuxDesktop;
    harness.themeScope->setTheme(theme);
    harness.root->resize(599, 400);
    EXPECT_EQ(LayoutHelper::displayTypeOf(child), DisplayType::mobile);
    // 600 is desktop only under the Linux threshold; Android would still say mobile. This step
    // therefore proves that the replaced theme is read, while 599 gives mobile under both.
    harness.root->resize(600, 400);
    EXPECT_EQ(LayoutHelper::displayTypeOf(child), DisplayType::desktop);
}

TEST(LayoutHelperTest, ScalesThemeFontsByTheDisplayType) {
    // No theme is passed, so the test relies on the harness's default platform having the 600
    // threshold.
    KitHarness harness({599, 400});
    auto* child = harness.add(new QWidget);
    const ZunoTextStyle& body = ZunoContextExtension::textTheme(child).bodyLarge;
    // 16 * 0.82 = 13.12 rounds to 13, and 16 * 0.9 = 14.4 below rounds to 14, so the two display
    // types differ by one whole pixel.
    EXPECT_EQ(ZunoContextExtension::font(child, body).pixelSize(), qRound(16 * 0.82));
    harness.root->resize(600, 400);
    EXPECT_EQ(ZunoContextExtension::font(child, body).pixelSize(), qRound(16 * 0.9));
}

TEST(LayoutHelperTest, NamesItsValues) {
    EXPECT_EQ(toString(DisplayType::mobile), QStringLiteral("DisplayType.mobile"));
    EXPECT_EQ(toString(DisplayType::desktop), QStringLiteral("DisplayType.desktop"));
}

}  // namespace
