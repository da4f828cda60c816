/*
 * Drives Sheets::show and Sheets::finish along two paths: a result queued beforehand, which
 * completes the call without a sheet, and a real ZunoBottomSheet under a test window. awaitSheet
 * starts a coroutine that stays suspended while the test body goes on, and the SheetWait shared by
 * both tells whether it has completed and with what. The sheet history sits behind static calls
 * and would leak from test to test, so the fixture clears it before and after each one.
 */
#include "shared/services/sheets.h"

#include "support/settle_events.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Keeps what a sheet closed with once Sheets::show completes.
struct SheetWait {
    // Empty while show is pending; an invalid QVariant inside means the sheet completed without a
    // value.
    std::optional<QVariant> result;
};

// The wait is taken by value so that the suspended coroutine holds its own share and can still
// write the result later. Callers drop the returned task; the coroutine runs on without it.
QCoro::Task<void> awaitSheet(QWidget* context, QWidget* content, std::shared_ptr<SheetWait> wait) {
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("testSheet");
    QCoro::Task<QVariant> showing = Sheets::show(context, content, std::move(options));
    const QVariant result = co_await showing;
    wait->result = result;
}

// The tree is returned without a parent. The label sits one level down so that a test can close
// the sheet from a descendant of the content.
QWidget* sheetContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("testContent"));
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(QStringLiteral("Pick"));
    label->setObjectName(QStringLiteral("insideLabel"));
    layout->addWidget(label);
    return content;
}

class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sheets::clearHistory();
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        window->show();
    }
    void TearDown() override { Sheets::clearHistory(); }

    std::unique_ptr<QWidget> window;
    std::shared_ptr<SheetWait> wait = std::make_shared<SheetWait>();
};

TEST_F(SheetsTest, QueuedResultAnswersWithoutShowingAndRecordsTheSheet) {
    Sheets::setNextResult(QStringLiteral("first"));
    // An invalid value is a queued answer too, and answers are handed out in the order they were
    // queued.
    Sheets::setNextResult(QVariant());
    QPointer<QWidget> content = sheetContent();
    awaitSheet(window.get(), content, wait);
    // No events are processed between the call and this check, so a queued answer has to arrive
    // before awaitSheet returns.
    ASSERT_TRUE(wait->result.has_value());
    EXPECT_EQ(*wait->result, QVariant(QStringLiteral("first")));
    // The QPointer turns null once the widget is deleted: show disposes of the content even when
    // no sheet is built around it.
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(window->findChild<ZunoBottomSheet*>(), nullptr);

    auto second = std::make_shared<SheetWait>();
    awaitSheet(window.get(), sheetContent(), second);
    ASSERT_TRUE(second->result.has_value());
    EXPECT_FALSE(second->result->isValid());

    ASSERT_EQ(Sheets::history().size(), 2);
    EXPECT_EQ(Sheets::history().front().objectName, QStringLiteral("testSheet"));
    EXPECT_EQ(Sheets::history().front().contentName, QStringLiteral("testContent"));
}

TEST_F(SheetsTest, ContentClosesTheSheetWithItsValue) {
    awaitSheet(window.get(), sheetContent(), wait);
    auto* sheet = window->findChild<ZunoBottomSheet*>(QStringLiteral("testSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(wait->result.has_value());

    auto* inside = sheet->findChild<QLabel*>(QStringLiteral("insideLabel"));
    // finish gets the label, not the sheet, and has to find the sheet around it.
    Sheets::finish(inside, 42);
    Sheets::finish(inside, 7);  // only the first close counts
    settleEvents();
    ASSERT_TRUE(wait->result.has_value());
    EXPECT_EQ(*wait->result, QVariant(42));
    EXPECT_EQ(window->findChild<ZunoBottomSheet*>(), nullptr);
}

TEST_F(SheetsTest, DismissOrAVanishedWindowGivesNoValue) {
    awaitSheet(window.get(), sheetContent(), wait);
    auto* sheet = window->findChild<ZunoBottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    settleEvents();
    ASSERT_TRUE(wait->result.has_value());
    EXPECT_FALSE(wait->result->isValid());

    auto gone = std::make_shared<SheetWait>();
    awaitSheet(window.get(), sheetContent(), gone);
    // The sheet dies with its window. No events are settled afterwards, so the waiting coroutine
    // must be resumed during the destruction itself.
    window.reset();
    ASSERT_TRUE(gone->result.has_value());
    EXPECT_FALSE(gone->result->isValid());

    // Outside every sheet finish does nothing.
    QLabel loose;
    Sheets::finish(&loose, 1);
}

TEST_F(SheetsTest, NoWindowGivesNoValue) {
    awaitSheet(nullptr, sheetContent(), wait);
    ASSERT_TRUE(wait->result.has_value());
    EXPECT_FALSE(wait->result->isValid());
}

}  // namespace
