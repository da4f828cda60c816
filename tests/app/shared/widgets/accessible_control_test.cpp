#include "shared/widgets/accessible_control.h"

#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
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

// A stack of pages only lays them out: it reads as a group a screen reader passes over, not as a
// layered pane said before every control inside it.
TEST(AccessibleControlTest, AStackOfPagesIsAGroup) {
    AccessibleControl::install();
    QStackedWidget stack;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&stack)->role(), QAccessible::Grouping);
}

// How the walk reads a dialog: by its title, its first text; a dialog read by all its texts (named by
// its owner with them) or read by nothing is a fault.
struct DialogNameCase {
    const char* name;
    const char* accessibleName;
    const char* fault;
};

class DialogNames : public ::testing::TestWithParam<DialogNameCase> {};

TEST_P(DialogNames, AreItsTitle) {
    AccessibleControl::install();
    KitHarness harness{{400, 300}};
    auto* dialog = harness.add(new QWidget);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("Logout"), dialog));
    column->addWidget(new QLabel(QStringLiteral("Are you sure you want to log out?"), dialog));
    AccessibleControl::describe(dialog, QAccessible::Dialog);
    dialog->setAccessibleName(QString::fromUtf8(GetParam().accessibleName));
    if (QString::fromUtf8(GetParam().accessibleName) == u"-") {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            label->hide();
        }
        dialog->setAccessibleName(QString());
    }
    harness.root->show();
    settleEvents();

    const QStringList faults = unannouncedControls();
    if (*GetParam().fault == '\0') {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name), u"Logout");
    } else {
        ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
        EXPECT_TRUE(faults.first().startsWith(QString::fromUtf8(GetParam().fault)))
            << faults.first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walk, DialogNames,
    ::testing::Values(DialogNameCase{"untold_reads_its_title", "", ""},
                      DialogNameCase{"named_by_its_title", "Logout", ""},
                      DialogNameCase{"named_by_all_its_texts", "Logout Are you sure you want to log out?",
                                     "dialog named by the texts inside it"},
                      DialogNameCase{"with_no_text_at_all", "-", "dialog without a name"}),
    [](const ::testing::TestParamInfo<DialogNameCase>& info) { return std::string(info.param.name); });

// A control the keyboard reaches below the end of a scroll area's view scrolls into sight, whoever moved
// the focus there; the walk's focus check tells one left out of sight.
TEST(AccessibleControlTest, TheFocusedControlScrollsIntoSight) {
    AccessibleControl::install();
    KitHarness harness{{400, 300}};
    auto* area = harness.add(new QScrollArea);
    area->setFixedHeight(200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* spacer = new QWidget(content);
    spacer->setFixedHeight(900);
    column->addWidget(spacer);
    auto* below = new QWidget(content);
    below->setAccessibleName(QStringLiteral("Settings"));
    below->setFixedSize(80, 30);
    AccessibleControl::describe(below, QAccessible::Button, [] {});
    column->addWidget(below);
    area->setWidget(content);
    harness.root->show();
    harness.root->activateWindow();
    QApplication::setActiveWindow(harness.root.get());
    settleEvents();
    ASSERT_EQ(area->verticalScrollBar()->value(), 0);
    ASSERT_TRUE(below->visibleRegion().isEmpty()) << "the control starts out of sight";

    below->setFocus(Qt::TabFocusReason);
    settleEvents();
    EXPECT_FALSE(below->visibleRegion().isEmpty()) << "scrolled to " << area->verticalScrollBar()->value();
    EXPECT_EQ(focusFault(true), QString());

    area->verticalScrollBar()->setValue(0);
    settleEvents();
    EXPECT_TRUE(focusFault(true).endsWith(u"out of sight")) << focusFault(true).toStdString();
}

// An announcement is a notification that appears in the window, read as it shows, and takes no focus.
TEST(AccessibleControlTest, AnAnnouncementAppearsAsANotificationWithoutTheFocus) {
    AccessibleControl::install();
    KitHarness harness{{400, 300}};
    auto* field = harness.add(new QWidget);
    field->setFocusPolicy(Qt::StrongFocus);
    harness.root->show();
    harness.root->activateWindow();
    QApplication::setActiveWindow(harness.root.get());
    field->setFocus();
    settleEvents();

    for (const QString& text : {QStringLiteral("A short answer"), QStringLiteral("Error: Network error")}) {
        AccessibleControl::announce(field, text);
        const auto* notice = harness.root->findChild<QWidget*>(QStringLiteral("screenReaderAnnouncement"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(notice));
        EXPECT_EQ(read->role(), QAccessible::Notification);
        EXPECT_EQ(read->text(QAccessible::Name), text);
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(harness.root->findChildren<QWidget*>(QStringLiteral("screenReaderAnnouncement")).size(), 1)
        << "one notice per window";
}

}  // namespace
