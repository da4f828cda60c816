#include "shared/widgets/accessible_control.h"

#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QFrame>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class Card : public QFrame {
public:
    using QFrame::QFrame;
};

QWidget* buttonIn(QWidget* box, const QString& name) {
    auto* button = new QWidget(box);
    button->setAccessibleName(name);
    button->setMinimumSize(80, 30);
    AccessibleControl::describe(button, QAccessible::Button, [] {});
    auto* column = new QVBoxLayout(box);
    column->addWidget(button);
    return button;
}

// A control in a card a frame draws reaches a screen reader in the window it shows in: the frame is a
// group, not a border, which AT-SPI hands on as a window of its own that a screen reader takes for an
// inactive one. The walk tells such a box.
TEST(AccessibleControlTest, FramesAroundControlsAreGroupsAndTheWalkTellsABoxReadAsAWindow) {
    AccessibleControl::install();
    KitHarness harness{{400, 300}};
    auto* plain = harness.add(new QFrame);
    buttonIn(plain, QStringLiteral("In a frame"));
    auto* card = harness.add(new Card);
    buttonIn(card, QStringLiteral("In a card"));
    auto* border = harness.add(new QWidget);
    AccessibleControl::describe(border, QAccessible::Border);
    buttonIn(border, QStringLiteral("In a border"));
    harness.root->show();
    settleEvents();

    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::Grouping);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Grouping);
    const QStringList faults = unannouncedControls();
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.first().contains(u"In a border")) << faults.first().toStdString();
}

}  // namespace
