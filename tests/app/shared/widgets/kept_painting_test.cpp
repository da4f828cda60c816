// Pictures kept to save repainting must look as painting afresh would: the glass face, the dot layer of
// the dot background and a scroll bar's groove, each compared pixel by pixel with the direct drawing.
#include "app/shared/kit_harness.h"
#include "shared/utils/offset_notifier.h"
#include "shared/widgets/cached_groove_style.h"
#include "shared/widgets/dot_background.h"
#include "shared/widgets/kept_drawing.h"
#include "shared/widgets/liquid_glass.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace {

// The largest difference of one channel between two pictures of one size; 255 for pictures of two sizes.
int largestDifference(const QImage& a, const QImage& b) {
    // Pictures of two sizes are turned away first, because the loops below walk both by the width
    // and height of the first and would read past the end of a smaller second one.
    if (a.size() != b.size()) {
        return 255;
    }
    // A row can be read as QRgb only in a 32-bit format, and grabbed pictures may arrive in
    // another one. With premultiplied values two fully clear pixels count as equal whatever colour
    // they had before.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The worst single channel is kept, not a sum: a pixel that differs by 2, 1, 0 and 1
            // raises the result to 2, not 4.
            largest =
                std::max({largest, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                          std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
        }
    }
    return largest;
}

// A new QImage holds undefined pixels, so the fill is needed. It is opaque and the same for each
// canvas, so translucent drawing blends with equal ground on both sides of a comparison.
QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x20, 0x24, 0x30));
    return image;
}

LiquidGlassSettings tintedGlass() {
    LiquidGlassSettings glass;
    glass.glassColor = QColor::fromRgbF(1, 1, 1, 0.06f);
    return glass;
}

TEST(KeptPaintingTest, AGlassFaceDrawnAgainLooksAsDrawnAfresh) {
    const QColor light = QColor::fromRgbF(1, 1, 1, 0.5f);
    for (const QRectF& box :
         {QRectF(10.5, 20.5, 300, 180), QRectF(40, 7.25, 120.5, 44), QRectF(3, 3, 400, 260)}) {
        // Off the pixel grid by a quarter, the face is painted straight onto the canvas.
        QImage direct = canvas({420, 280});
        {
            QPainter painter(&direct);
            // The painter's shift and the box's cancel out, so the face still lands where the box
            // says: 10.5 becomes 10.25 and is moved back to 10.5.
            painter.translate(0.25, 0.25);
            LiquidGlass::paint(painter, box.translated(-0.25, -0.25), 24, tintedGlass(), light);
        }
        // Twice, so the second draws the kept face; once more through a translated painter.
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass needs a canvas of its own, since a translucent face drawn twice on one
            // canvas would blend twice and look stronger than the direct one.
            QImage kept = canvas({420, 280});
            QPainter painter(&kept);
            LiquidGlass::paint(painter, box, 24, tintedGlass(), light);
            painter.end();
            // A channel may be off by 2 of 255, which leaves room for rounding when a face is
            // blended by way of a kept picture.
            EXPECT_LE(largestDifference(kept, direct), 2)
                << "box " << box.x() << "," << box.y() << " pass " << pass;
        }
        QImage moved = canvas({420, 280});
        QPainter painter(&moved);
        // A whole-pixel shift keeps the box's fraction: 10.5 is asked for as 13.5 and drawn at
        // 10.5, so the result must match the same direct picture.
        painter.translate(-3, -3);
        LiquidGlass::paint(painter, box.translated(3, 3), 24, tintedGlass(), light);
        painter.end();
        EXPECT_LE(largestDifference(moved, direct), 2);
    }
}

TEST(KeptPaintingTest, TheDotLayerPutsTheDotsWhereEachWasDrawn) {
    KitHarness harness({300, 200});
    OffsetNotifier shift;
    DotBackground::Options options;
    options.dotColor = QColor::fromRgbF(1, 1, 1, 0.4f);
    options.shift = &shift;
    auto* dots = harness.add(new DotBackground(options));
    harness.root->show();
    // The canvases below take the widget's size, so the layout has to be finished before the first
    // comparison.
    KitHarness::settle();
    // The shifts run from none, through steps up, down and sideways, to 2400 upwards, twelve times
    // the window's height of 200.
    for (const QPointF offset :
         {QPointF(0, 0), QPointF(0, -10), QPointF(0, -37), QPointF(-7, 3), QPointF(0, -2400)}) {
        shift.setValue(offset);
        QImage kept = canvas(dots->size());
        // Empty render flags leave out the window background and the children, so just the
        // widget's own painting falls on the canvas, as in the direct drawing.
        dots->render(&kept, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage direct = canvas(dots->size());
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(options.dotColor);
        // The centres come from the widget's own function, so this checks how the dots are drawn
        // at those places and not whether the places are right.
        for (const QPointF& centre :
             DotBackground::dotCenters(QSizeF(dots->size()), options.spacing, options.dotRadius, offset)) {
            painter.drawEllipse(centre, options.dotRadius, options.dotRadius);
        }
        painter.end();
        EXPECT_LE(largestDifference(kept, direct), 2) << "shift " << offset.x() << "," << offset.y();
    }
}

TEST(KeptPaintingTest, AScrollBarWithAKeptGrooveLooksAsTheApplicationStyleDrawsIt) {
    KitHarness harness({200, 400});
    auto* plain = new QScrollBar(Qt::Vertical);
    auto* kept = new QScrollBar(Qt::Vertical);
    CachedGrooveStyle::install(kept);
    auto* row = new QHBoxLayout;
    row->addWidget(plain);
    row->addWidget(kept);
    harness.layout->addLayout(row);
    harness.root->show();
    KitHarness::settle();
    // Bars of unequal size would make each later comparison report 255, so the test stops here
    // instead.
    ASSERT_EQ(plain->size(), kept->size());
    for (QScrollBar* bar : {plain, kept}) {
        bar->setRange(0, 5000);
        bar->setPageStep(300);
    }
    for (const int value : {0, 1200, 5000}) {
        plain->setValue(value);
        kept->setValue(value);
        // The second paint of the kept bar draws its groove from the picture made in the first.
        for (int pass = 0; pass < 2; ++pass) {
            // No difference at all is allowed here. The grab takes the whole bar, so a handle in
            // the wrong place would fail as well as a wrong groove.
            EXPECT_EQ(largestDifference(kept->grab().toImage(), plain->grab().toImage()), 0)
                << "value " << value << " pass " << pass;
        }
    }
}

}  // namespace

namespace {

// Counts the runs of its drawing, which shows `key`.
class KeptDrawingProbe : public QWidget {
public:
    QString key = QStringLiteral("first");
    int runs = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Whatever the drawing depends on besides the size has to be in the key; here the colour
        // is chosen from it. A dependency left out of the key would go on showing the old picture.
        m_drawing.draw(painter, this, key, [this](QPainter& canvas) {
            ++runs;
            canvas.fillRect(rect(), key == QLatin1String("first") ? Qt::red : Qt::blue);
        });
    }

private:
    KeptDrawing m_drawing;
};

TEST(KeptPaintingTest, AKeptDrawingRunsAgainOnlyForANewKeyOrSize) {
    KeptDrawingProbe probe;
    probe.resize(60, 40);
    QImage frame(60, 40, QImage::Format_ARGB32_Premultiplied);
    probe.render(&frame);
    // Rendering calls the paint event each time, so a count that stays at 1 means the second frame
    // came from the kept picture.
    probe.render(&frame);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(frame.pixelColor(30, 20), QColor(Qt::red));
    probe.key = QStringLiteral("second");
    probe.render(&frame);
    EXPECT_EQ(probe.runs, 2);
    EXPECT_EQ(frame.pixelColor(30, 20), QColor(Qt::blue));
    // The key stays "second", so the third run can come from the new width alone.
    probe.resize(50, 40);
    probe.render(&frame);
    EXPECT_EQ(probe.runs, 3);
}

}  // namespace
