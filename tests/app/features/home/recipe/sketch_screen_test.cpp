/*
 * Draws on the sketch pad with simulated mouse strokes and checks the PNG that its "Use" button
 * hands over. The fixture opens the pad in a window of a chosen size, finds the canvas by object
 * name and counts the save and cancel callbacks. Tests draw in canvas coordinates, press "Use",
 * then decode the saved bytes and look at single pixels or whole areas. The picture is expected to
 * be 500 by 500 whatever the canvas size, with strokes at their drawn places.
 */
#include "features/home/widgets/recipe/widgets/sketch_screen.h"

#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The pad in a window of `size` in the app's dark theme; "Use" hands its picture to `saved`.
class SketchScreenTest : public ::testing::Test {
protected:
    void open(QSize size) {
        window = std::make_unique<KitHarness>(size);
        // Without margins the whole window is left to the pad, so the window size governs the
        // canvas size.
        window->layout->setContentsMargins(0, 0, 0, 0);
        pad = window->add(new SketchScreen(
            [this](std::optional<QByteArray> png) {
                // A missing picture is stored as empty bytes; the counter still records that the
                // callback ran.
                saved = png.value_or(QByteArray());
                ++saves;
            },
            [this] { ++cancels; }));
        window->root->show();
        settleEvents();
        canvas = pad->findChild<QWidget*>(QStringLiteral("sketchCanvas"));
        ASSERT_NE(canvas, nullptr);
    }

    // Gives three points, at the press, the midpoint and the end; the release closes the stroke.
    void stroke(QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    void tap(const QString& name) {
        auto* control = pad->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settleEvents();
    }

    // Decodes what the save callback stored during the tap; bytes that cannot be read give a null
    // image.
    QImage usePicture() {
        tap(QStringLiteral("sketchUse"));
        return QImage::fromData(saved);
    }

    std::unique_ptr<KitHarness> window;
    SketchScreen* pad = nullptr;
    QWidget* canvas = nullptr;
    QByteArray saved;
    int saves = 0;
    int cancels = 0;
};

// qRgb sets full alpha, so a transparent pixel fails too. An image without pixels passes, so
// callers need an area that is not empty.
bool allWhite(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(SketchScreenTest, UseOnAnEmptyCanvasGivesAWhiteSquarePng) {
    open({800, 1000});
    const QImage picture = usePicture();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(saved.startsWith("\x89PNG"));
    ASSERT_EQ(picture.size(), QSize(500, 500));
    EXPECT_TRUE(allWhite(picture));
}

TEST_F(SketchScreenTest, StrokesBeyondTheSquareAreCutAndTheStrokesKeepTheirPlaces) {
    open({800, 1000});
    // The canvas has to reach beyond 500 both ways, or there would be nothing to cut.
    ASSERT_GT(canvas->width(), 600);
    ASSERT_GT(canvas->height(), 600);
    stroke({100, 100}, {700, 100});
    stroke({100, 650}, {400, 650});
    // Each stroke adds four entries, three points and an end, so two make 8.
    EXPECT_EQ(pad->points().size(), 8) << "two strokes of three points, each closed by an end";
    const QImage picture = usePicture();
    ASSERT_EQ(picture.size(), QSize(500, 500));
    EXPECT_EQ(picture.pixelColor(300, 100), QColor(Qt::black)) << "unscaled, where it was drawn";
    EXPECT_EQ(picture.pixelColor(499, 100), QColor(Qt::black)) << "up to the edge";
    EXPECT_EQ(picture.pixelColor(300, 120), QColor(Qt::white));
    // Rows 200 to 499. Scaling an 800 high canvas down to 500 would move the stroke at 650 to
    // about 406, inside this area.
    QImage lowerHalf = picture.copy(0, 200, 500, 300);
    EXPECT_TRUE(allWhite(lowerHalf)) << "the stroke below 500 is cut off";
}

TEST_F(SketchScreenTest, ASmallCanvasLeavesTheRestOfTheSquareWhite) {
    open({320, 400});
    ASSERT_LT(canvas->width(), 500);
    ASSERT_LT(canvas->height(), 500);
    stroke({0, canvas->height() - 2}, {canvas->width() - 1, canvas->height() - 2});
    const QImage picture = usePicture();
    ASSERT_EQ(picture.size(), QSize(500, 500));
    EXPECT_EQ(picture.pixelColor(canvas->width() / 2, canvas->height() - 2), QColor(Qt::black));
    // The 4 pixels leave room for the pen's width: a canvas 300 high is checked from row 304, over
    // 196 rows.
    EXPECT_TRUE(allWhite(picture.copy(0, canvas->height() + 4, 500, 500 - canvas->height() - 4)));
    EXPECT_TRUE(allWhite(picture.copy(canvas->width() + 4, 0, 500 - canvas->width() - 4, 500)));
}

TEST_F(SketchScreenTest, ANewColourRecoloursTheWholeSketch) {
    open({800, 1000});
    stroke({50, 50}, {250, 50});
    // Picked after the first stroke and before the second, so both must end up in this colour.
    tap(QStringLiteral("sketchSwatch_1"));
    EXPECT_EQ(pad->selectedColor(), QColor(0xF44336));
    stroke({50, 150}, {250, 150});
    window->snap(QStringLiteral("recipe_sketch_pad_red"));
    const QImage picture = usePicture();
    EXPECT_EQ(picture.pixelColor(150, 50), QColor(0xF44336)) << "the stroke drawn in black turns red";
    EXPECT_EQ(picture.pixelColor(150, 150), QColor(0xF44336));
    EXPECT_EQ(pad->swatchColors().size(), 5);
    EXPECT_EQ(pad->swatchColors().at(2), QColor(0x22D3EE)) << "blue is the theme's cyan";

    tap(QStringLiteral("sketchCancel"));
    EXPECT_EQ(cancels, 1);
}

}  // namespace
