/*
 * Places the loading card in the middle of a test window, then checks its fonts, spacing and fills
 * by geometry and by the pixels of an offscreen rendering. The fixture builds the window and the
 * card and looks up the label and spinner by object name, so each test starts from a finished
 * layout. One test covers the text and spinner in one window; the parameterised one repeats the
 * size, centring and fill checks at two window sizes.
 */
#include "features/home/widgets/whisper_loading_indicator.h"
#include "app/shared/kit_harness.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QImage rendered(QWidget* widget) {
    // The image starts transparent and the flags leave out the window background, so any alpha
    // read later comes from what the card and its children paint. The corner checks depend on
    // this.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The brightest pixel in `area` of `image`, unpremultiplied.
QColor brightestIn(const QImage& image, const QRect& area) {
    QColor best(Qt::black);
    // QRect's bottom and right are inclusive, hence the <=. The area must lie inside the image,
    // and an area with nothing lighter than black gives black.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() > best.lightness()) {
                best = colour;
            }
        }
    }
    return best;
}

struct IndicatorFixture {
    explicit IndicatorFixture(QSize window) : harness(window) {
        indicator = new WhisperLoadingIndicator;
        // The centre alignment makes the layout leave the card at its size hint instead of
        // stretching it over the window, which the size test relies on.
        harness.layout->addWidget(indicator, 0, Qt::AlignCenter);
        harness.snap(QStringLiteral("whisper_loading_indicator"));
        // findChild gives null when no child has that name and type, so a test should check the
        // pointer before using it.
        text = indicator->findChild<QLabel*>(QStringLiteral("whisperLoadingText"));
        spinner = indicator->findChild<ZunoLoading*>(QStringLiteral("whisperLoadingSpinner"));
    }

    KitHarness harness;
    WhisperLoadingIndicator* indicator = nullptr;
    QLabel* text = nullptr;
    ZunoLoading* spinner = nullptr;
};

TEST(WhisperLoadingIndicatorTest, ShowsTheFixedTextInWhiteUnderAWhiteSpinner) {
    IndicatorFixture fixture({800, 600});
    ASSERT_NE(fixture.text, nullptr);
    ASSERT_NE(fixture.spinner, nullptr);
    EXPECT_EQ(fixture.text->text(), QStringLiteral("Loading Whisper Model..."));

    const QFont font = fixture.text->font();
    EXPECT_EQ(font.family(), ZunoContextExtension::textTheme(fixture.indicator).bodySmall.family)
        << "the theme's body face";
    EXPECT_EQ(font.weight(), QFont::Medium);
    // 14 × 0.9 is 12.6, which rounds to 13 whole pixels.
    EXPECT_EQ(font.pixelSize(), 13) << "14, scaled 0.9 in a desktop-wide window";
    EXPECT_FALSE(font.underline());

    const QImage image = rendered(fixture.indicator);
    const QColor textInk = brightestIn(image, fixture.text->geometry());
    // The limit is 250 rather than 255 because antialiased glyph edges may keep thin strokes just
    // short of full white.
    EXPECT_GE(textInk.lightness(), 250) << qPrintable(textInk.name());
    EXPECT_EQ(textInk.red(), textInk.blue()) << "no tint in the text";

    // A spinner of radius 12 (24 across), centred in its 32 × 32 box, 16 above the text.
    EXPECT_EQ(fixture.spinner->size(), QSize(24, 24));
    QWidget* box = fixture.spinner->parentWidget();
    EXPECT_EQ(box->size(), QSize(32, 32));
    EXPECT_EQ(fixture.spinner->geometry(), QRect(4, 4, 24, 24));
    // QRect::bottom() is top + height - 1, so one more is taken off to get the gap. A box at top
    // 20 ends at 51, and text starting at 68 gives 68 - 51 - 1 = 16.
    EXPECT_EQ(fixture.text->geometry().top() - box->geometry().bottom() - 1, 16);
    // The spinner's geometry is relative to its box, while the image uses the card's coordinates,
    // so the origin has to be mapped first.
    const QRect arcArea(fixture.spinner->mapTo(fixture.indicator, QPoint()), fixture.spinner->size());
    const QColor arcInk = brightestIn(image, arcArea);
    EXPECT_GE(arcInk.lightness(), 250) << qPrintable(arcInk.name());
}

struct WindowCase {
    const char* name;
    QSize window;
};

class IndicatorSize : public ::testing::TestWithParam<WindowCase> {};

TEST_P(IndicatorSize, KeepsToItsContentAndCentresInItsParent) {
    IndicatorFixture fixture(GetParam().window);
    WhisperLoadingIndicator* indicator = fixture.indicator;
    EXPECT_EQ(indicator->size(), indicator->sizeHint());
    const QSize textSize = fixture.text->sizeHint();
    // Padding of 24 on either side of the wider of box and text: a text 150 wide gives 24 + 150 +
    // 24 = 198.
    EXPECT_EQ(indicator->width(), 24 + std::max(32, textSize.width()) + 24);
    EXPECT_EQ(indicator->height(), 20 + 32 + 16 + textSize.height() + 20);
    EXPECT_LT(indicator->width(), 260) << "a compact card, not a panel";

    const QPoint centre = indicator->geometry().center();
    const QPoint windowCentre = fixture.harness.root->rect().center();
    EXPECT_NEAR(centre.x(), windowCentre.x(), 1);
    EXPECT_NEAR(centre.y(), windowCentre.y(), 1);

    // Outer and inner fills stack to black at 1 − 0.7 × 0.4 over the panel's opaque ground, so the page
    // behind never shows through; the rounded corner leaves the very corner clear.
    const QImage image = rendered(indicator);
    // Eight pixels down lies within the 20 of top padding, so this samples the fill with no
    // spinner or text on it.
    const QColor fill = image.pixelColor(indicator->width() / 2, 8);
    const QColor ground = ZunoContextExtension::scaffoldBackgroundColor(indicator);
    EXPECT_EQ(fill.alpha(), 255);
    // What remains of the ground is 0.7 × 0.4 = 0.28, so a ground lightness of 50 comes out at 14.
    // The 3 absorbs rounding in the two blends.
    EXPECT_NEAR(fill.lightness(), ground.lightness() * 0.28, 3);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(indicator->width() - 1, indicator->height() - 1)), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, IndicatorSize,
                         ::testing::Values(WindowCase{"side_panel", {420, 720}},
                                           WindowCase{"main_window", {1280, 800}}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
