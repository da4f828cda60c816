/*
 * Pins the values of the dark and light themes and how widgets reach them. ZunoTheme builds the
 * data, ZunoContextExtension looks it up from a widget and falls back to the dark theme where no
 * scope surrounds it, and ColorsExtension carries the extra colours, which a theme may lack. The
 * lookup tests use either a loose widget or a KitHarness with a changed theme.
 */
#include "app/shared/kit_harness.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

TEST(ZunoThemeTest, DarkThemeIsWhiteOnBlackWithInverseSurfaceCards) {
    const ZunoThemeData theme = ZunoTheme::darkThemeData();
    EXPECT_EQ(theme.colorScheme.onPrimary, QColor(Qt::white));
    EXPECT_EQ(theme.colorScheme.surface, QColor(Qt::black));
    // rgba() packs the colour as 0xAARRGGBB, so the leading FF also checks that it is opaque.
    EXPECT_EQ(theme.colorScheme.inverseSurface.rgba(), 0xFF2A2D2Bu);
    EXPECT_EQ(theme.colorScheme.surfaceContainerHighest(), theme.colorScheme.surface);
    EXPECT_EQ(theme.textTheme.bodyMedium.color, QColor(Qt::white));
    EXPECT_EQ(theme.textTheme.headlineSmall.size, 24);
    EXPECT_EQ(theme.primaryTextTheme.bodyLarge.size, 12);
    // Alpha 0x8A is 138 of 255, a black that covers about 54 percent.
    EXPECT_EQ(theme.barrierColor.rgba(), 0x8A000000u);
    ASSERT_TRUE(theme.colorExtension.has_value());
    EXPECT_EQ(*theme.colorExtension, ColorsExtension::standard());
}

TEST(ZunoThemeTest, LightThemeDiffersOnlyInTheScheme) {
    const ZunoThemeData light = ZunoTheme::lightThemeData();
    const ZunoThemeData dark = ZunoTheme::darkThemeData();
    EXPECT_EQ(light.colorScheme.primary, QColor(Qt::black));
    EXPECT_EQ(light.textTheme.bodyLarge.family, dark.textTheme.bodyLarge.family);
    EXPECT_EQ(light.colorExtension, dark.colorExtension);
}

TEST(ZunoThemeTest, BundledFamiliesAreRegistered) {
    // The theme is built for its side effect: the families have to be registered before the list
    // is read, even when this test runs alone.
    ZunoTheme::darkThemeData();
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Lexend")));
    EXPECT_TRUE(families.contains(QStringLiteral("Playfair Display")));
    EXPECT_TRUE(families.contains(QStringLiteral("Space Grotesk")));
}

TEST(ZunoThemeTest, MobileContextGetsComfortableDensity) {
    QWidget narrow;
    // 500 lies below and 900 above both platform thresholds, 600 and 840, so the expected density
    // holds on desktop and mobile platforms alike.
    narrow.resize(500, 300);
    EXPECT_EQ(ZunoTheme::darkThemeData(&narrow).visualDensity, ZunoThemeData::VisualDensity::comfortable);
    narrow.resize(900, 300);
    EXPECT_EQ(ZunoTheme::darkThemeData(&narrow).visualDensity, ZunoThemeData::VisualDensity::standard);
}

TEST(ZunoContextExtensionTest, OutsideEveryScopeTheDarkThemeApplies) {
    QWidget loose;
    EXPECT_EQ(ZunoContextExtension::colorScheme(&loose), ZunoColorScheme::dark());
    EXPECT_NE(ZunoContextExtension::colorExtension(&loose), nullptr);
    EXPECT_EQ(ZunoContextExtension::scaffoldBackgroundColor(&loose), QColor(Qt::black));
}

TEST(ZunoContextExtensionTest, ThemeWithoutExtensionGivesNoneAndKitFallsBack) {
    ZunoThemeData theme = ZunoTheme::darkThemeData();
    theme.colorExtension.reset();
    KitHarness harness({800, 600}, theme);
    ZunoButton::Options options;
    options.text = QStringLiteral("Go");
    auto* button = harness.add(new ZunoButton(options));
    // A theme without the extension yields null, not the standard colours, so callers need a
    // fallback of their own, as the button has for its content colour.
    EXPECT_EQ(ZunoContextExtension::colorExtension(button), nullptr);
    EXPECT_EQ(button->contentColor(), QColor(Qt::white));
}

TEST(ColorsExtensionTest, LerpKeepsTheReceiverForAnotherKindAndFixedColours) {
    ColorsExtension base = ColorsExtension::standard();
    EXPECT_EQ(base.lerp(nullptr, 0.5), base);
    // Blending equal colours must not drift through rounding, at the ends or in between.
    for (double t : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(base.lerp(&base, t), base);
    }
    ColorsExtension other = base;
    other.red = QColor(Qt::blue);
    other.cyan = QColor(Qt::black);
    // At 1.0 a blended colour equals the other side's, as cyan does. Red stays the receiver's even
    // here, so it takes no part in the blend.
    const ColorsExtension mixed = base.lerp(&other, 1.0);
    EXPECT_EQ(mixed.red, base.red);
    EXPECT_EQ(mixed.cyan, QColor(Qt::black));
}

TEST(ColorsExtensionTest, RandomColourNeverPicksTheButtonColours) {
    const ColorsExtension colors = ColorsExtension::standard();
    // The pick is random, so many draws are needed to make a forbidden colour show up: one among
    // 20 equally likely colours would stay unseen in 300 draws with a chance of about 0.95^300, or
    // 2 in 10 million.
    for (int i = 0; i < 300; ++i) {
        const QColor picked = colors.getRandomColor();
        EXPECT_NE(picked.rgba(), 0xFF013730u);
        EXPECT_NE(picked.rgba(), 0xFF737475u);
    }
}

}  // namespace
