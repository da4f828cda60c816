/*
 * Renders a KeyringPage for several keyring errors and checks its texts, its layout and its retry
 * button. Two table-driven suites share the helpers at the top: one walks through error kinds, the
 * other varies the window size and the language. Both add a page to a KitHarness, call render with
 * an error and then take a picture in each theme, measuring the visible labels and the button as
 * they go. The last test follows the button through a press, its loading state and the next
 * render.
 */
#include "start/keyring_page.h"

#include "app/shared/kit_harness.h"
#include "shared/widgets/zuno_button.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A label that is not found gives a text such as "(no keyringTitle)" instead of a null access, so
// the caller's comparison fails with the missing name in its message.
QString keyringPageLabelText(const KeyringPage* page, const char* name) {
    const auto* label = page->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// Every text is as tall as its lines need at its width; every text and the button lie whole within the
// column that holds them and within the page's width.
void expectNoKeyringPageTextCut(const KeyringPage* page) {
    QList<const QWidget*> shown;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if the page did. Hidden labels are left
        // out because a layout gives them no room, as with the detail line when the keyring said
        // nothing.
        if (label->isVisibleTo(page)) {
            // Wrapped text grows taller as its label gets narrower, so the height is compared with
            // what the text needs at the width the layout really gave it.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->objectName().toStdString() << " is cut: " << label->text().toStdString();
            shown.append(label);
        }
    }
    const ZunoButton* button = page->tryAgainButton();
    EXPECT_TRUE(captionFits(*button)) << "the caption does not fit the button";
    shown.append(button);
    for (const QWidget* widget : shown) {
        // geometry() is in the parent's coordinates, so it compares directly with the parent's
        // rect(). Text scrolled out of view still passes, because the column that holds it is
        // measured and not the visible part.
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
            << widget->objectName().toStdString() << " sticks out of its column";
        // Only the horizontal position is held against the page, since the column may be taller
        // than the window and scroll. A label at 20 that is 380 wide ends at 400 and fits a page
        // 420 wide.
        const int left = widget->mapTo(page, QPoint(0, 0)).x();
        EXPECT_GE(left, 0) << widget->objectName().toStdString();
        EXPECT_LE(left + widget->width(), page->width()) << widget->objectName().toStdString();
    }
}

// Saves the page as `name`.png in the dark theme and `name`_light.png in the light one, checking it in each.
void snapKeyringPageInEachTheme(KitHarness& harness, const KeyringPage* page, const QString& name) {
    harness.inEachTheme([&](const QString& theme) {
        TestScreenshots::save(harness.root.get(), name + theme);
        // The suffix is empty in the dark theme, which is what picks the trace text. The trace
        // adds the theme to every failure raised inside the helper below.
        SCOPED_TRACE(theme.isEmpty() ? "dark theme" : "light theme");
        expectNoKeyringPageTextCut(page);
    });
}

struct KeyringKindCase {
    // Used in the test's name and in the picture's file name, so it has to be unique in the table
    // and made of letters, digits and underscores.
    const char* name;
    SecureStoreError::Kind kind;
    QString title;
    QString advice;
};

class KeyringPageKinds : public ::testing::TestWithParam<KeyringKindCase> {};

TEST_P(KeyringPageKinds, SaysWhatTheKeyringDidAndWhatToDo) {
    KitHarness harness({900, 700});
    // Without margins the page may use the window up to its edges, so the window's size is the
    // room its texts have to fit.
    harness.layout->setContentsMargins(0, 0, 0, 0);
    auto* page = harness.add(new KeyringPage);
    page->render({GetParam().kind, QStringLiteral("what the service said")});
    // Both helpers return a list, and comparing it with an empty one prints whatever it holds when
    // the check fails.
    EXPECT_EQ(unannouncedScrollAreas(page), QStringList()) << "Try Again takes the focus, not the page";
    EXPECT_EQ(unannouncedControls(), QStringList());
    snapKeyringPageInEachTheme(harness, page,
                               QStringLiteral("keyring_page_%1").arg(QLatin1String(GetParam().name)));

    EXPECT_EQ(keyringPageLabelText(page, "keyringTitle"), GetParam().title);
    EXPECT_EQ(keyringPageLabelText(page, "keyringAdvice"), GetParam().advice);
    // The explanation is the same for each row; only the title and the advice depend on the kind
    // of error.
    EXPECT_EQ(keyringPageLabelText(page, "keyringExplanation"),
              QStringLiteral("Your local data is encrypted with a key kept in the desktop's keyring. Until "
                             "the keyring hands over the key, the data stays closed and unchanged."));
    EXPECT_EQ(keyringPageLabelText(page, "keyringDetail"),
              QStringLiteral("The keyring said: what the service said"));
    EXPECT_EQ(page->tryAgainButton()->options().text, QStringLiteral("Try Again"));
}

// The lambda at the end names each test after its row, so a failure reads "/locked" at its end and
// not an index.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyringPageKinds,
    ::testing::Values(
        KeyringKindCase{
            "unavailable", SecureStoreError::Kind::unavailable,
            QStringLiteral("The keyring cannot be reached"),
            QStringLiteral("Start the desktop's keyring service, for example GNOME Keyring or KWallet "
                           "with its Secret Service interface, then try again.")},
        KeyringKindCase{
            "locked", SecureStoreError::Kind::locked, QStringLiteral("The keyring is locked"),
            QStringLiteral("Unlock the keyring, for example in GNOME Keyring or KWallet, then try again.")},
        KeyringKindCase{
            "denied", SecureStoreError::Kind::denied, QStringLiteral("The keyring refused access"),
            QStringLiteral("Unlock the keyring and allow the access when it asks, for example in GNOME "
                           "Keyring or KWallet, then try again.")},
        KeyringKindCase{
            "failed", SecureStoreError::Kind::failed, QStringLiteral("The keyring reported an error"),
            QStringLiteral("Make sure the desktop's keyring service, for example GNOME Keyring or "
                           "KWallet with its Secret Service interface, has a default keyring, then try "
                           "again.")}),
    [](const ::testing::TestParamInfo<KeyringKindCase>& info) { return std::string(info.param.name); });

struct KeyringLookCase {
    const char* name;
    QSize window;
    const char* locale;
    QString title;
    // Whether the column is expected to be taller than the window, so that the vertical scroll bar
    // must show.
    bool scrolls;
};

class KeyringPageLooks : public ::testing::TestWithParam<KeyringLookCase> {};

// The page in a long-worded language, right to left, and in a window too short for its column.
TEST_P(KeyringPageLooks, KeepsEveryTextWholeAndReachable) {
    const KeyringLookCase& look = GetParam();
    KitHarness harness(look.window);
    harness.layout->setContentsMargins(0, 0, 0, 0);
    // The language is set before the page is made, so its texts and its direction are right from
    // the first render and the pictures need no later switch.
    harness.root->findChild<LocalizationScope*>()->setLocale(AppLocale(QString::fromLatin1(look.locale)));
    auto* page = harness.add(new KeyringPage);
    page->render({SecureStoreError::Kind::unavailable,
                  QStringLiteral("Could not connect: No such file or directory")});
    snapKeyringPageInEachTheme(harness, page,
                               QStringLiteral("keyring_page_look_%1").arg(QLatin1String(look.name)));

    EXPECT_EQ(keyringPageLabelText(page, "keyringTitle"), look.title);
    auto* scroll = page->findChild<QScrollArea*>();
    // Stops the test here, because the lines below use the scroll area.
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), look.scrolls);
    // Where everything fits, the maximum is 0 and this changes nothing, so the button check below
    // can serve every row.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    if (look.scrolls) {
        harness.snap(QStringLiteral("keyring_page_look_%1_scrolled_down").arg(QLatin1String(look.name)));
    }
    // mapTo takes the scroll offset into account, so this is where the button stands after
    // scrolling. In the 280 pixel high window it has to lie wholly within those 280 pixels.
    const QRect button(page->tryAgainButton()->mapTo(page, QPoint(0, 0)), page->tryAgainButton()->size());
    EXPECT_TRUE(page->rect().contains(button)) << "scrolled to the end, the button is in sight";
}

const QString kKeyringUnreachableTitle = QStringLiteral("The keyring cannot be reached");

// Only the window 280 pixels high is expected to scroll. The narrow German one is 760 high, which
// leaves room for the extra lines that a width of 420 causes.
INSTANTIATE_TEST_SUITE_P(
    Looks, KeyringPageLooks,
    ::testing::Values(KeyringLookCase{"desktop", {900, 700}, "en", kKeyringUnreachableTitle, false},
                      KeyringLookCase{"german_narrow",
                                      {420, 760},
                                      "de",
                                      QStringLiteral("Der Schlüsselbund ist nicht erreichbar"),
                                      false},
                      KeyringLookCase{
                          "arabic", {900, 700}, "ar", QStringLiteral("تعذّر الوصول إلى حلقة المفاتيح"), false},
                      KeyringLookCase{"short_window", {700, 280}, "en", kKeyringUnreachableTitle, true}),
    [](const ::testing::TestParamInfo<KeyringLookCase>& info) { return std::string(info.param.name); });

TEST(KeyringPageTest, APressAsksOnceForAnotherAttemptUntilTheNextRender) {
    KitHarness harness({900, 700});
    auto* page = harness.add(new KeyringPage);
    // An empty message stands for a keyring that gave no words: the detail label still exists, but
    // it must be hidden.
    page->render({SecureStoreError::Kind::locked, QString()});
    harness.snap(QStringLiteral("keyring_page_without_detail"));
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("keyringDetail"))->isVisibleTo(page))
        << "no words of the keyring, no line for them";
    QSignalSpy retries(page, &KeyringPage::retryRequested);

    ZunoButton* button = page->tryAgainButton();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(retries.size(), 1);
    EXPECT_TRUE(button->options().loading);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(retries.size(), 1) << "a busy button asks nothing more";

    // The same error is rendered again on purpose: a second failure of the same kind must also end
    // the loading state, or the user could not try a third time.
    page->render({SecureStoreError::Kind::locked, QString()});
    EXPECT_FALSE(button->options().loading);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(retries.size(), 2);
}

}  // namespace
