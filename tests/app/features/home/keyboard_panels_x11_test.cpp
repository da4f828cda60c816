// The panels that float over the chat, worked with the keyboard alone through XTest on a real X server:
// Tab and Shift+Tab go round inside an open panel and never reach the page it covers, Return acts on
// what has the focus and Escape closes the panel with the focus back where it was.

#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/anchored_portal.h"

#include "core/services/file_picker.h"
#include "shared/widgets/zuno_bottom_sheet.h"

#include "input_bar_fixture.h"
#include "support/x11_activation.h"
#include "support/x11_typist.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPanelsTabSym = 0xff09;
constexpr std::uint32_t kPanelsShiftSym = 0xffe1;
constexpr std::uint32_t kPanelsReturnSym = 0xff0d;
constexpr std::uint32_t kPanelsEscapeSym = 0xff1b;
constexpr std::uint32_t kPanelsDownSym = 0xff54;
constexpr std::uint32_t kPanelsUpSym = 0xff52;
constexpr int kPanelsWaitMs = 10000;

class KeyboardPanelsX11Test : public InputBarFixture {
protected:
    /// Puts the input bar in the window, with or without its tour still to come, and brings the window
    /// to the front so XTest's keys reach it.
    void showBar(bool withTour) {
        if (!withTour) {
            awaitTask(showcase->markAIInputShowcaseCompleted());
        }
        harness.layout->addStretch(1);
        bar = harness.add(new AIInput({cubit, attachments, personas, contexts, &clock}));
        harness.root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(harness.root.get()));
        harness.root->activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(harness.root->winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(harness.root.get()));
        bar->editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return bar->editor()->hasFocus(); }));
    }

    static QString focusedName() {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(nothing)");
    }

    /// Presses `keysym` (with Shift when `shifted`) and waits until the focus has moved off `from`.
    void moveFocus(std::uint32_t keysym, bool shifted = false) {
        const QWidget* from = QApplication::focusWidget();
        if (shifted) {
            typist.chord(kPanelsShiftSym, keysym);
        } else {
            typist.tap(keysym);
        }
        ASSERT_TRUE(QTest::qWaitFor([from] { return QApplication::focusWidget() != from; }, kPanelsWaitMs))
            << "the focus stays on " << focusedName().toStdString();
    }

    /// Gives `attachButton` the focus and opens its card with Return.
    void openCardByKeyboard(QWidget* attachButton) {
        attachButton->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([attachButton] { return attachButton->hasFocus(); }));
        typist.tap(kPanelsReturnSym);
        ASSERT_NO_FATAL_FAILURE(awaitCard());
    }

    /// Waits for the attachment options card to show.
    void awaitCard() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                clock.advance(AnchoredPortal::kDuration);
                const QList<QWidget*> cards =
                    harness.root->findChildren<QWidget*>(QStringLiteral("attachmentOptionsOverlay"));
                return std::any_of(cards.begin(), cards.end(),
                                   [](QWidget* card) { return card->isVisible(); });
            },
            kPanelsWaitMs))
            << "Return opened no options card; the focus is on " << focusedName().toStdString()
            << ", the card is " << (cubit->state().isAttachmentPortalVisible ? "open" : "closed");
    }

    /// Lets the card's closing run out and waits until it is gone.
    void awaitNoCard() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                clock.advance(AnchoredPortal::kDuration);
                return harness.root->findChild<QWidget*>(QStringLiteral("attachmentOptionsOverlay")) ==
                       nullptr;
            },
            kPanelsWaitMs))
            << "the card stays open";
    }

    Typist typist;
    AIInput* bar = nullptr;
};

// The attachment options: the card opens on Return as a menu named as its button with the keyboard on its
// first row, Tab and Down go round its four rows, Shift+Tab and Up go back, Return on "Select Images"
// opens the picker, and Escape closes the card with the focus on its button.
TEST_F(KeyboardPanelsX11Test, TheAttachmentOptionsTakeTheKeyboardRoundTheirRows) {
    ASSERT_NO_FATAL_FAILURE(showBar(false));
    QWidget* attachButton = bar->findChild<QWidget*>(QStringLiteral("attachButton"));
    ASSERT_NE(attachButton, nullptr);
    ASSERT_NO_FATAL_FAILURE(openCardByKeyboard(attachButton));

    const QStringList rows = {QStringLiteral("optionCreateImage"), QStringLiteral("optionEditImage"),
                              QStringLiteral("optionSelectFiles"), QStringLiteral("optionSelectImages")};
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == rows.first(); }, kPanelsWaitMs))
        << "the card opened with the keyboard on " << focusedName().toStdString();
    QWidget* card = QApplication::focusWidget()->parentWidget();
    while (card != nullptr && QAccessible::queryAccessibleInterface(card)->role() != QAccessible::PopupMenu) {
        card = card->parentWidget();
    }
    ASSERT_NE(card, nullptr) << "the card is no menu";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name),
              QAccessible::queryAccessibleInterface(attachButton)->text(QAccessible::Name));
    QStringList visited;
    for (int press = 0; press < rows.size(); ++press) {
        ASSERT_NO_FATAL_FAILURE(moveFocus(press % 2 == 0 ? kPanelsTabSym : kPanelsDownSym));
        visited.append(focusedName());
    }
    EXPECT_EQ(visited, rows.mid(1) + QStringList{rows.first()})
        << "Tab or Down left the card or skipped a row";
    TestScreenshots::save(harness.root.get(), QStringLiteral("keyboard_attachment_options"));
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym, true));
    EXPECT_EQ(focusedName(), rows.last()) << "Shift+Tab goes round backwards";
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsUpSym));
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsDownSym));
    EXPECT_EQ(focusedName(), rows.last()) << "Up and Down go back and forth";

    const QString photo = m_dir.filePath(QStringLiteral("photo.png"));
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo));
    FilePicker::clearHistory();
    FilePicker::setNextPaths({photo});
    typist.tap(kPanelsReturnSym);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return attachments->state().attachmentCount() == 1; }, kPanelsWaitMs))
        << "Return on Select Images attached nothing";
    ASSERT_EQ(FilePicker::history().size(), 1);
    EXPECT_EQ(FilePicker::history().first().kind, FilePicker::Kind::images);
    FilePicker::clearHistory();
    ASSERT_NO_FATAL_FAILURE(awaitNoCard());

    // Open again and leave with Escape: the focus comes back to the button.
    ASSERT_NO_FATAL_FAILURE(openCardByKeyboard(attachButton));
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym));
    typist.tap(kPanelsEscapeSym);
    ASSERT_NO_FATAL_FAILURE(awaitNoCard());
    EXPECT_TRUE(attachButton->hasFocus()) << focusedName().toStdString();
}

// A row's action that opens a window of its own (as the file dialog is) leaves the focus there while the
// card closes; once that window goes, the focus is back on the card's button.
TEST_F(KeyboardPanelsX11Test, TheFocusComesBackToTheButtonAfterAWindowTheCardOpened) {
    ASSERT_NO_FATAL_FAILURE(showBar(false));
    QWidget* attachButton = bar->findChild<QWidget*>(QStringLiteral("attachButton"));
    ASSERT_NE(attachButton, nullptr);
    ASSERT_NO_FATAL_FAILURE(openCardByKeyboard(attachButton));
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym));

    QWidget dialog;
    dialog.resize(300, 200);
    auto* openButton = new QPushButton(QStringLiteral("Open"), &dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(dialog.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    openButton->setFocus();
    cubit->closeAttachmentPortal();
    ASSERT_NO_FATAL_FAILURE(awaitNoCard());

    dialog.close();
    harness.root->activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(harness.root->winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.root.get()));
    EXPECT_TRUE(QTest::qWaitFor([attachButton] { return attachButton->hasFocus(); }, kPanelsWaitMs))
        << "the focus went to " << focusedName().toStdString();
}

// The tour: each step's Next has the focus, so Return goes on; Tab stays in the tooltip; Escape ends the
// tour and gives the focus back to the prompt field.
TEST_F(KeyboardPanelsX11Test, TheTourGoesOnWithReturnKeepsTabAndEndsWithEscape) {
    ASSERT_NO_FATAL_FAILURE(showBar(true));
    clock.advance(1000ms);
    AIInputTour* tour = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tour = harness.root->findChild<AIInputTour*>();
            return tour != nullptr && tour->currentStep() == 0;
        },
        kPanelsWaitMs));
    const auto mainButtonHasFocus = [&] {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && focused->objectName() == u"showcaseMainButton" &&
               tour->tooltip()->isAncestorOf(focused);
    };
    ASSERT_TRUE(QTest::qWaitFor(mainButtonHasFocus, kPanelsWaitMs)) << focusedName().toStdString();

    typist.tap(kPanelsReturnSym);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tour->currentStep() == 1; }, kPanelsWaitMs))
        << "Return did not go on";
    ASSERT_TRUE(QTest::qWaitFor(mainButtonHasFocus, kPanelsWaitMs))
        << "the next step's button has no focus: " << focusedName().toStdString();
    TestScreenshots::save(harness.root.get(), QStringLiteral("keyboard_tour_step"));

    // From the second step on there is a back arrow, named for screen readers; Tab goes between the two.
    QStringList visited;
    for (int press = 0; press < 3; ++press) {
        ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym));
        visited.append(focusedName());
        EXPECT_TRUE(tour->tooltip()->isAncestorOf(QApplication::focusWidget()))
            << "Tab left the tour for " << focusedName().toStdString();
    }
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("showcaseBackButton"), QStringLiteral("showcaseMainButton"),
                           QStringLiteral("showcaseBackButton")}));
    QWidget* back = tour->findChild<QWidget*>(QStringLiteral("showcaseBackButton"));
    ASSERT_NE(back, nullptr);
    QAccessibleInterface* backInterface = QAccessible::queryAccessibleInterface(back);
    ASSERT_NE(backInterface, nullptr);
    EXPECT_EQ(backInterface->text(QAccessible::Name), QStringLiteral("Back"));
    typist.tap(kPanelsReturnSym);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tour->currentStep() == 0; }, kPanelsWaitMs)) << "Return on back";

    QPointer<AIInputTour> shown(tour);
    typist.tap(kPanelsEscapeSym);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, kPanelsWaitMs))
        << "Escape did not end the tour";
    EXPECT_TRUE(bar->editor()->hasFocus()) << focusedName().toStdString();
}

// A bottom sheet over the bar: Tab and Shift+Tab go round the sheet's own buttons, never to the bar.
TEST_F(KeyboardPanelsX11Test, TabGoesRoundABottomSheetAndNotThePageUnderIt) {
    ASSERT_NO_FATAL_FAILURE(showBar(false));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (const char* name : {"first", "second", "third"}) {
        auto* button = new QPushButton(QString::fromLatin1(name), content);
        button->setObjectName(QString::fromLatin1(name));
        column->addWidget(button);
    }
    ZunoBottomSheet* sheet =
        ZunoBottomSheet::show(harness.root.get(), content, {.objectName = QStringLiteral("keyboardSheet")});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->isVisible() && sheet->hasFocus(); }, kPanelsWaitMs));

    QStringList visited;
    for (int press = 0; press < 4; ++press) {
        ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym));
        visited.append(focusedName());
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                    QStringLiteral("third"), QStringLiteral("first")}));
    ASSERT_NO_FATAL_FAILURE(moveFocus(kPanelsTabSym, true));
    EXPECT_EQ(focusedName(), QStringLiteral("third"));

    QPointer<ZunoBottomSheet> open(sheet);
    typist.tap(kPanelsEscapeSym);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, kPanelsWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->editor()->hasFocus(); }, kPanelsWaitMs))
        << focusedName().toStdString();
}

}  // namespace
