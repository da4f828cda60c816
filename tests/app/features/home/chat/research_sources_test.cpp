/*
 * Puts a bottom sheet of research sources through its paces as a real widget, from the text and
 * colour of a row to what a click, a key or a long press leads to. The fixture hands the sheet a
 * launcher and a fake clock, and the tests then read the results from three places: the fake
 * tools' record of runs, the clipboard and the toast host. Rows are addressed by their index in
 * one shared sample list, so the order of that list is part of the tests. Events are settled after
 * showing and after most actions, because layout and deletion may come later.
 */
#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/research_action_button.h"
#include "features/home/chat/research/research_sources_bottom_sheet.h"
#include "features/home/chat/research/research_tap_area.h"
#include "start/theme/zuno_context_extension.h"

#include "platform/desktop/xdg_url_launcher.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_message_toast.h"

#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/fake_clock.h"
#include "support/fake_xdg_tools.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Passed alike to ran, argumentsOf and forget, so a test clears and reads the same record.
const QString kOpenTool = QStringLiteral("xdg-open");

// Sets all three keys each time. An entry that must lack a key is written out as a plain
// QJsonObject instead.
QJsonObject source(const QString& title, const QString& url, double relevance) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("url"), url},
            {QStringLiteral("relevance"), relevance}};
}

// The tests rely on these positions: 0 has a long title and a query in its address, 1 is a short
// http entry, 2 has no title and a relative path, 3 has a script address, 4 has no address. A
// changed order or count breaks the index lookups and the expected row count of 5.
QJsonArray tideSources() {
    return {
        source(QStringLiteral("Tide tables of the northern coast, with the harbour times for every day of "
                              "the year and the spring tides marked"),
               QStringLiteral("https://tides.example.org/tables/north?year=2024"), 0.93),
        source(QStringLiteral("Moon phases"), QStringLiteral("http://moon.example.org/"), 0.64),
        QJsonObject{{QStringLiteral("url"), QStringLiteral("notes/relative-path")}},
        source(QStringLiteral("A pasted script"), QStringLiteral("javascript:alert(1)"), 0.2),
        QJsonObject{{QStringLiteral("title"), QStringLiteral("No address")},
                    {QStringLiteral("relevance"), 0.5}}};
}

// An empty relevance leaves the key out of the JSON altogether. The tone is a word that the test
// turns into a colour, and any word other than green or orange counts as muted.
struct RelevanceCase {
    const char* name;
    std::optional<double> relevance;
    const char* text;
    const char* tone;
};

class SourceRelevance : public ::testing::TestWithParam<RelevanceCase> {};

// Checks that the percentage is cut and not rounded, and that the colour follows the uncut value:
// 0.5999 reads 59% and stays muted, where rounding would show 60%.
TEST_P(SourceRelevance, ColoursAndCutsThePercentage) {
    KitHarness harness;
    QJsonObject entry{{QStringLiteral("title"), QStringLiteral("Source")},
                      {QStringLiteral("url"), QStringLiteral("https://example.org/")}};
    if (GetParam().relevance) {
        entry.insert(QStringLiteral("relevance"), *GetParam().relevance);
    }
    auto* sheet = harness.add(new ResearchSourcesBottomSheet(QJsonArray{entry}));
    harness.root->show();
    settleEvents();
    // Muted comes from the colour scheme that applies to the sheet, so it follows the theme, while
    // green and orange are compared with fixed values.
    const QColor muted = ZunoContextExtension::colorScheme(sheet).onSurfaceVariant;
    const QString tone = QString::fromLatin1(GetParam().tone);
    const QColor expected = tone == u"green"    ? QColor(0x4C, 0xAF, 0x50)
                            : tone == u"orange" ? QColor(0xFF, 0x98, 0x00)
                                                : muted;
    const auto* label = sheet->findChild<QLabel*>(QStringLiteral("researchSourceRelevanceText"));
    // Must stop the test here, since the next lines dereference the label.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
}

// The pairs 0.8 with 0.79 and 0.6 with 0.5999 pin both colour limits as inclusive. 0.29 needs
// care: in double arithmetic 0.29 * 100 is 28.999999999999996, so bare truncation of that product
// would give 28 and not the expected 29. Test names may hold only letters, digits and underscores,
// hence at_0_8.
INSTANTIATE_TEST_SUITE_P(Research, SourceRelevance,
                         ::testing::Values(RelevanceCase{"at_0_8", 0.8, "80%", "green"},
                                           RelevanceCase{"at_0_79", 0.79, "79%", "orange"},
                                           RelevanceCase{"at_0_6", 0.6, "60%", "orange"},
                                           RelevanceCase{"at_0_5999", 0.5999, "59%", "muted"},
                                           RelevanceCase{"at_0_29", 0.29, "29%", "muted"},
                                           RelevanceCase{"none", std::nullopt, "0%", "muted"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text without a host comes back unchanged instead of turning empty, so a row can still show a
// relative path or loose words.
TEST(ResearchSourcesFormat, ShowsTheHostOfAnAbsoluteAddressOnly) {
    EXPECT_EQ(ResearchSourcesBottomSheet::formatUrl(QStringLiteral("https://tides.example.org/tables?x=1")),
              QStringLiteral("tides.example.org"));
    EXPECT_EQ(ResearchSourcesBottomSheet::formatUrl(QStringLiteral("notes/relative-path")),
              QStringLiteral("notes/relative-path"));
    EXPECT_EQ(ResearchSourcesBottomSheet::formatUrl(QStringLiteral("just some words")),
              QStringLiteral("just some words"));
    EXPECT_EQ(ResearchSourcesBottomSheet::formatUrl(QString()), QString());
}

class ResearchSourcesTest : public ::testing::Test {
protected:
    // The navigator and the clipboard are shared by the whole process, so both are set anew for
    // each test. The text "before" lets a test tell an untouched clipboard from a copy.
    ResearchSourcesTest() {
        host = new ToastHost(harness.root.get(), clock);
        GlobalMessageService::setNavigator(harness.root.get());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // This body runs before the members are destroyed, so the service lets go of the root while it
    // still exists.
    ~ResearchSourcesTest() override { GlobalMessageService::setNavigator(nullptr); }

    // Showing and settling come before the return, so that callers can click at positions in rows
    // that are already laid out.
    ResearchSourcesBottomSheet* sheet(QJsonArray sources) {
        auto* widget =
            harness.add(new ResearchSourcesBottomSheet(std::move(sources), nullptr, &launcher, &clock));
        harness.root->show();
        settleEvents();
        return widget;
    }

    // Gives null for an index past the last row, because value() falls back to a default pointer.
    // It counts on findChildren listing the rows in display order.
    QWidget* entry(const QWidget* sheet, int index) {
        return sheet->findChildren<QWidget*>(QStringLiteral("researchSourceItem")).value(index);
    }

    // Null means that either the row or a child of that type and name is missing. Most callers use
    // the result unchecked, so a renamed child shows up as a crash, not as a failed expectation.
    template <typename W>
    W* inEntry(const QWidget* sheet, int index, const QString& name) {
        QWidget* item = entry(sheet, index);
        return item ? item->findChild<W*>(name) : nullptr;
    }

    // Deferred deletions are delivered first, so toasts already due for deletion do not count. A
    // toast without a message adds an empty string and so still makes the list non-empty.
    QStringList toastTexts() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (const ZunoMessageToast* toast : host->toasts()) {
            texts.append(toast->options().message.value_or(QString()));
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the harness and its root go before the clock and
    // the launcher, whose addresses the sheet holds. Keep the harness below them.
    FakeXdgTools tools;
    XdgUrlLauncher launcher;
    FakeClock clock;
    KitHarness harness{{800, 900}};
    ToastHost* host = nullptr;
};

TEST_F(ResearchSourcesTest, ListsEachSourceWithItsNumberTitleAndHost) {
    ResearchSourcesBottomSheet* widget = sheet(tideSources());
    // Entries lacking a title or an address still get a row; none of the five is dropped.
    ASSERT_EQ(widget->findChildren<QWidget*>(QStringLiteral("researchSourceItem")).size(), 5);
    EXPECT_EQ(unannouncedScrollAreas(widget), QStringList()) << "the list scrolls by keys as a named pane";
    // Each row is a button named by its title, with the host beside it.
    EXPECT_EQ(unannouncedControls(), QStringList());
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(entry(widget, 1));
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Moon phases"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("moon.example.org"));
    const QStringList titles{
        inEntry<ClampedTextView>(widget, 1, QStringLiteral("researchSourceTitle"))->text(),
        inEntry<ClampedTextView>(widget, 2, QStringLiteral("researchSourceTitle"))->text()};
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Moon phases"), QStringLiteral("Unknown Source")}));
    EXPECT_EQ(inEntry<ClampedTextView>(widget, 0, QStringLiteral("researchSourceUrl"))->text(),
              QStringLiteral("tides.example.org"));
    EXPECT_EQ(inEntry<ClampedTextView>(widget, 2, QStringLiteral("researchSourceUrl"))->text(),
              QStringLiteral("notes/relative-path"));
    EXPECT_EQ(inEntry<ClampedTextView>(widget, 4, QStringLiteral("researchSourceUrl"))->text(), QString());
    // The title is asked for its lines at its present width, which is meaningful only once the
    // sheet has been laid out.
    auto* longTitle = inEntry<ClampedTextView>(widget, 0, QStringLiteral("researchSourceTitle"));
    EXPECT_LE(longTitle->shownLines(longTitle->width()).size(), 2);
    QStringList numbers;
    // Takes the first QLabel of each row as its number, so a label placed ahead of it in the row
    // would break this check.
    for (int i = 0; i < 5; ++i) {
        numbers.append(entry(widget, i)->findChildren<QLabel*>().value(0)->text());
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(ResearchSourcesTest, OpensOnlyWebAddresses) {
    ResearchSourcesBottomSheet* widget = sheet(tideSources());
    QTest::mouseClick(entry(widget, 1), Qt::LeftButton, {}, QPoint(60, 20));
    settleEvents();
    // The launch may finish later than the click, so this waits up to five seconds and returns as
    // soon as the tool has run. Reading the arguments makes sense only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.ran(kOpenTool); }, 5000));
    EXPECT_EQ(tools.argumentsOf(kOpenTool), QStringList{QStringLiteral("http://moon.example.org/")});

    // Enter on a row opens it as a click does.
    tools.forget(kOpenTool);
    QTest::keyClick(entry(widget, 1), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.ran(kOpenTool); }, 5000));
    EXPECT_EQ(tools.argumentsOf(kOpenTool), QStringList{QStringLiteral("http://moon.example.org/")});

    // Without forgetting the earlier run, the next wait would succeed at once on the old record.
    tools.forget(kOpenTool);
    // The button must pass on the whole address with its path and query, although the row shows
    // just the host.
    QWidget* open = inEntry<ResearchActionButton>(widget, 0, QStringLiteral("researchSourceOpen"));
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.ran(kOpenTool); }, 5000));
    EXPECT_EQ(tools.argumentsOf(kOpenTool),
              QStringList{QStringLiteral("https://tides.example.org/tables/north?year=2024")});

    // A relative path, a script address and no address at all are never handed to the desktop.
    for (const int index : {2, 3, 4}) {
        tools.forget(kOpenTool);
        QWidget* button = inEntry<ResearchActionButton>(widget, index, QStringLiteral("researchSourceOpen"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTest::mouseClick(entry(widget, index), Qt::LeftButton, {}, QPoint(60, 20));
        settleEvents(10);
        EXPECT_FALSE(tools.ran(kOpenTool)) << index;
    }
    // Refusing an address is silent, and so is opening one: neither puts up a toast.
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(ResearchSourcesTest, CopiesAnAddressOnCopyOrALongPress) {
    ResearchSourcesBottomSheet* widget = sheet(tideSources());
    QWidget* item = entry(widget, 1);
    QTest::mousePress(item, Qt::LeftButton, {}, QPoint(60, 20));
    // Moves the fake clock by exactly the long-press time while the button is still held, so the
    // press counts as long without real waiting.
    clock.advance(ResearchTapArea::kLongPress);
    QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(60, 20));
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://moon.example.org/"));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("URL copied to clipboard")});
    EXPECT_FALSE(tools.ran(kOpenTool)) << "a long press does not open as well";

    QWidget* copy = inEntry<ResearchActionButton>(widget, 3, QStringLiteral("researchSourceCopy"));
    // The clipboard is read with no settling in between, so the copy has to happen within the
    // click itself.
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("javascript:alert(1)"))
        << "copying is harmless for any address";

    // The two copies above left text and a toast behind; both are cleared so that the checks below
    // see only what the row without an address does.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    host->dismissAll();
    QWidget* empty = inEntry<ResearchActionButton>(widget, 4, QStringLiteral("researchSourceCopy"));
    QTest::mouseClick(empty, Qt::LeftButton, {}, empty->rect().center());
    settleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(ResearchSourcesTest, OpensThroughSheetsAndClosesWithItsCross) {
    harness.root->show();
    settleEvents();
    // The history is static and outlives a test, so it is cleared before the count and again at
    // the end.
    Sheets::clearHistory();
    ResearchSourcesBottomSheet::show(harness.root.get(), tideSources());
    settleEvents();
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().at(0).objectName, QStringLiteral("researchSourcesBottomSheet"));
    auto* shownSheet = harness.root->findChild<ResearchSourcesBottomSheet*>();
    ASSERT_NE(shownSheet, nullptr);
    // The height is a fraction of the root's height, cut to whole pixels.
    EXPECT_EQ(shownSheet->height(),
              int(harness.root->height() * ResearchSourcesBottomSheet::kHeightFraction));
    QWidget* close = shownSheet->findChild<QWidget*>(QStringLiteral("researchSourcesClose"));
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    settleEvents();
    // Closing must take the sheet out of the widget tree; a sheet merely hidden would still be
    // found here.
    EXPECT_EQ(harness.root->findChild<ResearchSourcesBottomSheet*>(), nullptr);
    Sheets::clearHistory();
}

TEST_F(ResearchSourcesTest, Screens) {
    for (const int width : {800, 480}) {
        for (const bool empty : {false, true}) {
            // Each pass builds its own window, since the fixture's harness has one fixed size.
            KitHarness window({width, 900});
            window.root->show();
            settleEvents();
            ResearchSourcesBottomSheet::show(window.root.get(), empty ? QJsonArray() : tideSources());
            settleEvents();
            auto* shownSheet = window.root->findChild<ResearchSourcesBottomSheet*>();
            ASSERT_NE(shownSheet, nullptr);
            // The placeholder must exist exactly when the list is empty, so this fails both when
            // it is missing and when it appears beside sources.
            EXPECT_EQ(shownSheet->findChild<QWidget*>(QStringLiteral("researchSourcesEmpty")) != nullptr,
                      empty);
            window.inEachTheme([&](const QString& theme) {
                for (const QLabel* label : shownSheet->findChildren<QLabel*>()) {
                    // A visible label that does not wrap is cut off if its size hint is wider than
                    // its width. Wrapping labels are skipped because they can grow downwards.
                    if (label->isVisibleTo(shownSheet) && !label->wordWrap()) {
                        EXPECT_LE(label->sizeHint().width(), label->width()) << qPrintable(label->text());
                    }
                }
                TestScreenshots::save(window.root.get(), QStringLiteral("research_sources_%1_%2%3")
                                                             .arg(empty ? "empty" : "full")
                                                             .arg(width)
                                                             .arg(theme));
            });
            Sheets::clearHistory();
        }
    }
}

}  // namespace
