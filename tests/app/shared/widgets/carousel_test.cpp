// The carousel's places: items of one width, the one at each end of the view squeezed down to the shrink
// extent, worked out by hand for the featured strip's 320 and 220.
#include "shared/widgets/carousel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using Place = Carousel::Place;

struct PlacesCase {
    const char* name;
    qsizetype count;
    int viewWidth;
    int offset;
    QList<Place> places;
};

class CarouselPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(CarouselPlaces, SqueezesTheItemsAtTheEndsOfTheView) {
    const PlacesCase& c = GetParam();
    const QList<Place> places = Carousel::placesInView(c.count, 320, 220, c.viewWidth, c.offset);
    ASSERT_EQ(places.size(), c.places.size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places.at(i).index, c.places.at(i).index) << "place " << i;
        EXPECT_EQ(places.at(i).left, c.places.at(i).left) << "place " << i;
        EXPECT_EQ(places.at(i).width, c.places.at(i).width) << "place " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, CarouselPlaces,
    ::testing::Values(
        // 776 holds two whole items and 136 more: the third is squeezed to 220 and reaches past the edge.
        PlacesCase{"at_rest", 3, 776, 0, {{0, 0, 320}, {1, 320, 320}, {2, 640, 220}}},
        // 100 scrolled: the first squeezes against the edge, the last takes the 236 left.
        PlacesCase{"scrolling", 3, 776, 100, {{0, 0, 220}, {1, 220, 320}, {2, 540, 236}}},
        // At the end (960 - 776): the first is at its narrowest and slides out, the last is whole.
        PlacesCase{"at_the_end", 3, 776, 184, {{0, -84, 220}, {1, 136, 320}, {2, 456, 320}}},
        // Past the first item, in a narrow view: the second is the leading one.
        PlacesCase{"narrow_view_midway", 5, 456, 400, {{1, 0, 240}, {2, 240, 220}}},
        PlacesCase{"item_gone_from_view", 5, 456, 640, {{2, 0, 320}, {3, 320, 220}}},
        // 280 left over is more than 220: the trailing item fills it and squeezes no further.
        PlacesCase{"wide_remainder", 3, 600, 0, {{0, 0, 320}, {1, 320, 280}}},
        PlacesCase{"wide_remainder_scrolled", 3, 600, 40, {{0, 0, 280}, {1, 280, 320}}},
        PlacesCase{"whole_items_fill_the_view", 3, 640, 0, {{0, 0, 320}, {1, 320, 320}}},
        PlacesCase{"fewer_items_than_room", 2, 776, 0, {{0, 0, 320}, {1, 320, 320}}},
        PlacesCase{"no_items", 0, 776, 0, {}}, PlacesCase{"no_width", 3, 0, 0, {}}),
    [](const ::testing::TestParamInfo<PlacesCase>& info) { return std::string(info.param.name); });

// Three items of 320 in a 776-wide view with 6 clear on each side of an item.
struct CarouselWindow {
    CarouselWindow() {
        carousel.resize(776, 350);
        QList<QWidget*> items;
        for (int n = 0; n < 3; ++n) {
            items.append(new QWidget);
            items.last()->setObjectName(QStringLiteral("item%1").arg(n));
        }
        carousel.setItems(items);
        carousel.show();
        QCoreApplication::processEvents();
    }

    QRect geometryOf(int index) const { return carousel.items().at(index)->geometry(); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QWidget* target = carousel.viewport()->childAt(at);
        QWidget* receiver = target ? target : carousel.viewport();
        const QPointF local = receiver->mapFrom(carousel.viewport(), at);
        QMouseEvent event(type, local, receiver->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &event);
    }

    Carousel carousel{320, 220, 6};
};

TEST(CarouselTest, PlacesItsItemsInsideTheirPaddingAndScrollsToTheLastWholeItem) {
    CarouselWindow window;
    EXPECT_EQ(window.geometryOf(0), QRect(6, 0, 308, 350));
    EXPECT_EQ(window.geometryOf(1), QRect(326, 0, 308, 350));
    EXPECT_EQ(window.geometryOf(2), QRect(646, 0, 208, 350));
    QScrollBar* bar = window.carousel.horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 3 * 320 - 776);
    bar->setValue(bar->maximum());
    EXPECT_EQ(window.geometryOf(0), QRect(-78, 0, 208, 350));
    EXPECT_EQ(window.geometryOf(2), QRect(462, 0, 308, 350));
}

TEST(CarouselTest, HidesTheItemsOutOfViewAndShowsThemAgain) {
    CarouselWindow window;
    window.carousel.resize(456, 350);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.carousel.items().at(0)->isVisible());
    EXPECT_TRUE(window.carousel.items().at(1)->isVisible());
    EXPECT_FALSE(window.carousel.items().at(2)->isVisible());
    window.carousel.horizontalScrollBar()->setValue(504);
    EXPECT_FALSE(window.carousel.items().at(0)->isVisible());
    EXPECT_TRUE(window.carousel.items().at(2)->isVisible());
    window.carousel.horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(window.carousel.items().at(0)->isVisible());
}

TEST(CarouselTest, ADragWithTheMouseScrollsIt) {
    CarouselWindow window;
    window.send(QEvent::MouseButtonPress, {400, 100}, Qt::LeftButton);
    window.send(QEvent::MouseMove, {340, 100}, Qt::LeftButton);
    window.send(QEvent::MouseMove, {300, 100}, Qt::LeftButton);
    window.send(QEvent::MouseButtonRelease, {300, 100}, Qt::NoButton);
    EXPECT_EQ(window.carousel.horizontalScrollBar()->value(), 100);
    EXPECT_EQ(window.geometryOf(0).width(), 208);
}

}  // namespace
