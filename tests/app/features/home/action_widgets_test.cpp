// The input bar's small views: the action button's two looks, the actions guide and its languages, and
// the app-context chip's three looks against a scripted host over the real overlay channel.

#include "features/home/widgets/action_button_widget.h"
#include "features/home/widgets/action_home_button_widget.h"
#include "features/home/widgets/ai_actions_preview_list.h"
#include "features/home/widgets/app_context_chip.h"

#include "core/locale/app_locale.h"
#include "core/services/screen_context_service.h"
#include "features/home/cubit/home_cubit.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/zuno_svg_icon.h"

#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/outside_markup.h"
#include "support/png_bytes.h"
#include "support/scripted_host.h"
#include "support/settle_events.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Encodes a 16×16 image of one opaque colour as PNG. Being a real image, it lets the chip tests
// show an application icon, where the junk bytes used further down bring up the fallback glyph
// instead.
QByteArray iconPng() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0x22, 0x88, 0xee));
    return encodePng(image);
}

// One row of the look table: the flag and the optional second glyph go in, the glyph and colour
// expected on screen come out. The plate is not listed because the test derives its alpha from the
// flag.
struct ActionButtonCase {
    const char* name;
    // Empty means the button was given no second glyph, in which case the first one is expected to
    // stay even while active.
    std::optional<ZunoGlyph> activeIcon;
    bool active;
    ZunoGlyph shown;
    QColor glyphColor;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Failures then print the row's name instead of a dump of its bytes.
void PrintTo(const ActionButtonCase& row, std::ostream* out) {
    *out << row.name;
}

class ActionButtonLooks : public ::testing::TestWithParam<ActionButtonCase> {};

// The flag is set at construction here, so the plate is expected at its final alpha straight away,
// 220 when active and 20 when not. The fade from one to the other is covered by the flag change
// test.
TEST_P(ActionButtonLooks, ShowTheGlyphAndColoursOfTheFlag) {
    KitHarness harness;
    auto* button =
        harness.add(new ActionButtonWidget({ZunoGlyph::globe, GetParam().activeIcon, GetParam().active, {}}));
    harness.root->show();
    KitHarness::settle();
    EXPECT_EQ(button->shownGlyph(), GetParam().shown);
    EXPECT_EQ(button->glyphColor(), GetParam().glyphColor);
    EXPECT_EQ(button->plateColor().alpha(), GetParam().active ? 220 : 20);
    // QColor::rgb() reports full opacity whatever the alpha is, so this compares only the colour
    // channels: the plate is white in both states and differs only in how opaque it is.
    EXPECT_EQ(button->plateColor().rgb(), QColor(Qt::white).rgb());
    // Checks the icon child as well as the button's own report, so a glyph that changes in the
    // button but never reaches the drawn icon would fail.
    EXPECT_EQ(button->findChild<ZunoSVGIcon*>()->options().glyph, GetParam().shown);
}

// The inactive row still passes a star, which shows that a second glyph alone changes nothing
// without the flag. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ActionButtonWidgetTest, ActionButtonLooks,
                         ::testing::Values(ActionButtonCase{"inactive", ZunoGlyph::star, false,
                                                            ZunoGlyph::globe, QColor(Qt::white)},
                                           ActionButtonCase{"active_with_its_glyph", ZunoGlyph::star, true,
                                                            ZunoGlyph::star, QColor(Qt::black)},
                                           ActionButtonCase{"active_without_a_second_glyph", std::nullopt,
                                                            true, ZunoGlyph::globe, QColor(Qt::black)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The glyph and its colour must change inside setActive, while the plate's alpha runs from 20 to
// 220. No settling happens between the call and the checks, because they need the animation still
// running.
TEST(ActionButtonWidgetTest, FlagChangeFadesThePlateOver500msAndSwapsTheGlyphAtOnce) {
    KitHarness harness;
    int taps = 0;
    auto* button =
        harness.add(new ActionButtonWidget({ZunoGlyph::expand, ZunoGlyph::collapse, false, [&] { ++taps; }}));
    harness.root->show();
    KitHarness::settle();
    button->setActive(true);
    EXPECT_EQ(button->shownGlyph(), ZunoGlyph::collapse);
    EXPECT_EQ(button->glyphColor(), QColor(Qt::black));
    ASSERT_EQ(button->fade()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(button->fade()->duration(), 500);
    EXPECT_EQ(button->fade()->startValue().toInt(), 20);
    EXPECT_EQ(button->fade()->endValue().toInt(), 220);
    EXPECT_LT(button->plateColor().alpha(), 220) << "the plate is still on its way";

    // The click lands while the fade is running, so it also proves that the button takes taps
    // during the animation and reports each one once.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(taps, 1);
}

TEST(ActionHomeButtonWidgetTest, TakesItsColourFromTheThemesExtraColours) {
    KitHarness harness;
    auto* badge = harness.add(new ActionHomeButtonWidget(ZunoGlyph::globe));
    harness.root->show();
    KitHarness::settle();
    const ColorsExtension extra = ColorsExtension::standard();
    // Any of the ten colours is accepted, so the test ties the badge to the theme's extra palette
    // without fixing which entry it picks.
    const QList<QColor> palette{extra.red,  extra.orange, extra.cyan,    extra.mint,   extra.pink,
                                extra.teal, extra.yellow, extra.fuchsia, extra.indigo, extra.turquoise};
    EXPECT_TRUE(palette.contains(badge->color()));
}

// Collects the titles by object name, in the order findChildren returns them, and reads the
// tooltip rather than the label's text. Renaming the labels or dropping their tooltips would break
// the list comparisons.
QStringList previewTitles(const AIActionsPreviewList& list) {
    QStringList titles;
    for (const QLabel* title : list.findChildren<QLabel*>(QStringLiteral("aiActionsPreviewTitle"))) {
        titles.append(title->toolTip());
    }
    return titles;
}

TEST(AIActionsPreviewListTest, ListsTheTenActionsAndFollowsTheLanguageExceptTheSavedMessagesEntry) {
    KitHarness harness({800, 1400});
    auto* list = harness.add(new AIActionsPreviewList);
    harness.root->show();
    KitHarness::settle();
    const QStringList english = previewTitles(*list);
    EXPECT_EQ(english, (QStringList{"Web Search", "Attach Files", "Model Parameters", "Quick Actions",
                                    "Enhance Prompt", "Add context from saved messages", "Add System Message",
                                    "AI Image Generation", "Clear Input", "Expand Input"}));
    // These label pointers are used again after the language change, so the list has to update its
    // labels in place; rebuilding them would leave the pointers dangling.
    const auto descriptions = list->findChildren<QLabel*>(QStringLiteral("aiActionsPreviewDescription"));
    ASSERT_EQ(descriptions.size(), 10);
    EXPECT_TRUE(descriptions[0]->text().startsWith(u"Fetch fresh information from the web"));
    EXPECT_TRUE(descriptions[0]->wordWrap());
    harness.snap(QStringLiteral("ai_actions_preview_list"));

    auto* scope = harness.root->findChild<LocalizationScope*>();
    // Changes the locale on the scope above the list, without touching the list itself, so the new
    // titles can only arrive through the scope.
    scope->setLocale(AppLocale(QStringLiteral("de")));
    KitHarness::settle();
    const QStringList german = previewTitles(*list);
    ASSERT_EQ(german.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // Index 5 is "Add context from saved messages", counted from zero in the list above. It
        // must keep its English title and description, while the other nine titles must differ
        // from their English ones.
        if (i == 5) {
            EXPECT_EQ(german[i], english[i]) << "the saved-messages entry has no translation";
            EXPECT_TRUE(
                descriptions[i]->text().startsWith(u"Include context from previously saved messages"));
        } else {
            EXPECT_NE(german[i], english[i]) << i;
        }
    }
}

// A row for the static label function alone: application name and window title in, finished label
// out, with no widget or host needed.
struct LabelCase {
    const char* name;
    QString appName;
    QString windowTitle;
    QString label;
};

void PrintTo(const LabelCase& row, std::ostream* out) {
    *out << row.name;
}

class CapturedLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(CapturedLabel, NamesTheAppAndTitleCutAtTwentyCharacters) {
    EXPECT_EQ(AppContextChip::capturedLabel(GetParam().appName, GetParam().windowTitle), GetParam().label);
}

// Name and title are joined by " – ", and a title equal to the name is left out. "Notes – " is 8
// characters and the title 37, so 45 are cut to 20, "Notes – Quarterly pl", plus the ellipsis,
// which is not counted in the 20. "Mail – Inbox of June" is 4 + 3 + 13 = 20 and stays whole.
INSTANTIATE_TEST_SUITE_P(
    AppContextChipTest, CapturedLabel,
    ::testing::Values(
        LabelCase{"title_equal_to_name", "Notes", "Notes", "Notes"},
        LabelCase{"forty_five_characters", "Notes", "Quarterly planning for the new office",
                  QStringLiteral("Notes – Quarterly pl…")},
        LabelCase{"exactly_twenty", "Mail", "Inbox of June", QStringLiteral("Mail – Inbox of June")},
        // "Chat – " and twelve letters put the family emoji (one character of seven code points) at 20.
        LabelCase{"emoji_at_the_cut", "Chat", QStringLiteral("Family trip 👨‍👩‍👧 plans"),
                  QStringLiteral("Chat – Family trip 👨‍👩‍👧…")}),
    [](const auto& info) { return std::string(info.param.name); });

// The chip over the real engine and screen-context service, the host's answers scripted.
struct ChipHarness {
    explicit ChipHarness(ZunoThemeData theme = ZunoTheme::darkThemeData())
        : harness({480, 120}, std::move(theme)) {
        // The services get the fake clock and a temporary folder, so time moves only when a test
        // advances it and screenshots stay out of the user's folders.
        HomeCubit::Services services;
        services.screenContext = screenContext;
        services.screenshotFolder = dir.path();
        services.clock = &clock;
        cubit = std::make_shared<HomeCubit>(std::move(services));
        chip = new AppContextChip(cubit, screenContext);
        auto* row = new QHBoxLayout;
        row->addWidget(chip);
        row->addStretch(1);
        harness.layout->addLayout(row);
        harness.root->show();
        screenContext->startMonitoringFocusedApp();
        KitHarness::settle();
    }
    // Monitoring is stopped in the destructor body, which runs before any member is destroyed, so
    // the clock and the host the service uses are still alive.
    ~ChipHarness() { screenContext->stopMonitoringFocusedApp(); }

    // The scripted answer must be in place before the clock moves, since the advance is what makes
    // the service look at the focused application again. Settling then lets the reply travel over
    // the channel to the chip.
    void focus(const QString& app, const QVariant& icon = QVariant()) {
        host.focusedApp = QVariantMap{{QStringLiteral("appName"), app}, {QStringLiteral("iconBytes"), icon}};
        clock.advance(2000ms);
        ScriptedHost::settle();
    }
    // The point is in the chip's own coordinates. Settling afterwards lets a capture started by
    // the click finish, so callers can check the state at once.
    void clickAt(QPoint point) {
        QTest::mouseClick(chip, Qt::LeftButton, {}, point);
        ScriptedHost::settle();
    }

    QTemporaryDir dir;
    FakeClock clock;
    ScriptedHost host;
    KitHarness harness;
    // Initialised from host and clock, so both must be declared above it. Members are destroyed in
    // reverse order, which also keeps them alive longer than the service.
    std::shared_ptr<ScreenContextService> screenContext =
        std::make_shared<ScreenContextService>(&host.app, &clock);
    std::shared_ptr<HomeCubit> cubit;
    AppContextChip* chip = nullptr;
};

TEST(AppContextChipTest, MovesThroughItsThreeLooksAndBackAfterTheDrop) {
    ChipHarness h;
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::plainButton);
    EXPECT_EQ(h.chip->width(), ActionButtonWidget::kSize);

    h.focus(QStringLiteral("Text Editor"), iconPng());
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::focusedApp);
    EXPECT_EQ(h.chip->labelText(), QStringLiteral("Text Editor"));
    EXPECT_FALSE(h.chip->showsFallbackIcon());
    EXPECT_LE(h.chip->width(), AppContextChip::kMaxWidth);

    // This answer is read when the chip is clicked, so it has to be set before the click. It names
    // a different application from the focused one, which shows that the captured label comes from
    // the capture.
    h.host.appContext =
        QVariantMap{{QStringLiteral("appName"), QStringLiteral("Notes")},
                    {QStringLiteral("windowTitle"), QStringLiteral("Quarterly planning for the new office")},
                    {QStringLiteral("text"), QStringLiteral("Agenda")},
                    {QStringLiteral("iconBytes"), iconPng()}};
    h.clickAt(h.chip->rect().center());
    ASSERT_TRUE(h.cubit->state().currentAppContext);
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::captured);
    EXPECT_EQ(h.chip->labelText(), QStringLiteral("Notes – Quarterly pl…"));
    EXPECT_EQ(h.chip->width(), AppContextChip::kMaxWidth);

    // Only the drop control reacts in the captured look.
    h.clickAt(QPoint(12, h.chip->height() / 2));
    EXPECT_TRUE(h.cubit->state().currentAppContext);
    const QWidget* drop = h.chip->findChild<QWidget*>(QStringLiteral("appContextTrailing"));
    // geometry() is relative to the drop control's parent, while clickAt expects chip coordinates.
    // The two agree as long as the control is a direct child of the chip.
    h.clickAt(drop->geometry().center());
    EXPECT_FALSE(h.cubit->state().currentAppContext);
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::plainButton) << "listening starts anew";

    // With this program in front the service repeats the last foreign application.
    h.focus(QStringLiteral("Quillox"));
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::focusedApp);
    // "Text Editor" comes from the focus call before the capture, so the service's memory of it
    // has to outlast both the capture and the drop.
    EXPECT_EQ(h.chip->labelText(), QStringLiteral("Text Editor"));
}

// Another application names itself and titles its window as it likes: the chip and its tooltip show the
// characters, in the focused look and the captured one.
TEST(AppContextChipTest, AnApplicationsMarkupShowsAsWrittenInTheChipAndItsTooltip) {
    ChipHarness h;
    OutsideMarkup markup;
    h.focus(markup.text(), iconPng());
    ASSERT_EQ(h.chip->look(), AppContextChip::Look::focusedApp);
    markup.expectShownAsWritten(*h.harness.root, {"appContextLabel"});

    // The title gets a prefix so that it differs from the name. An equal title would be left out
    // of the label, and the joined form would go unchecked.
    h.host.appContext = QVariantMap{{QStringLiteral("appName"), markup.text()},
                                    {QStringLiteral("windowTitle"), QStringLiteral("Tab: ") + markup.text()},
                                    {QStringLiteral("iconBytes"), iconPng()}};
    h.clickAt(h.chip->rect().center());
    ASSERT_EQ(h.chip->look(), AppContextChip::Look::captured);
    markup.expectShownAsWritten(*h.harness.root, {"appContextLabel"});
    h.harness.snap(QStringLiteral("app_context_chip_markup"));
}

// The bytes are present but cannot be decoded, a different case from no icon at all. Both looks
// must fall back, and the title equal to the name leaves a plain "Terminal" as the label.
TEST(AppContextChipTest, ShowsTheFallbackGlyphForIconBytesThatAreNoImage) {
    ChipHarness h;
    const QByteArray junk("not a picture");
    h.focus(QStringLiteral("Terminal"), junk);
    EXPECT_TRUE(h.chip->showsFallbackIcon());
    h.host.appContext = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Terminal")},
                                    {QStringLiteral("windowTitle"), QStringLiteral("Terminal")},
                                    {QStringLiteral("iconBytes"), junk}};
    h.clickAt(h.chip->rect().center());
    ASSERT_EQ(h.chip->look(), AppContextChip::Look::captured);
    EXPECT_EQ(h.chip->labelText(), QStringLiteral("Terminal"));
    EXPECT_TRUE(h.chip->showsFallbackIcon());
}

// No capture answer is scripted, so the click yields no context and the chip must stay a plain
// button instead of showing an empty capture.
TEST(AppContextChipTest, ACaptureThatGivesNothingKeepsTheLook) {
    ChipHarness h;
    h.clickAt(h.chip->rect().center());
    EXPECT_EQ(h.chip->look(), AppContextChip::Look::plainButton);
    EXPECT_FALSE(h.cubit->state().currentAppContext);
}

TEST(AppContextChipTest, Screenshots) {
    for (const bool dark : {true, false}) {
        // A fresh harness for each theme keeps the capture of the first pass out of the second, so
        // both start from the plain look.
        ChipHarness h(dark ? ZunoTheme::darkThemeData() : ZunoTheme::lightThemeData());
        const QString suffix = dark ? QString() : QStringLiteral("_light");
        TestScreenshots::save(h.harness.root.get(), QStringLiteral("app_context_chip_plain") + suffix);
        h.focus(QStringLiteral("Text Editor"), iconPng());
        TestScreenshots::save(h.harness.root.get(), QStringLiteral("app_context_chip_focused") + suffix);
        h.host.appContext = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Notes")},
                                        {QStringLiteral("windowTitle"), QStringLiteral("Quarterly planning")},
                                        {QStringLiteral("iconBytes"), QByteArray("junk")}};
        h.clickAt(h.chip->rect().center());
        TestScreenshots::save(h.harness.root.get(), QStringLiteral("app_context_chip_captured") + suffix);
        const auto* label = h.chip->findChild<QLabel*>(QStringLiteral("appContextLabel"));
        // "Notes – Quarterly planning" has 26 characters, over the limit of 20, so the label must
        // end in the ellipsis. The next check makes sure that the ellipsis also lies within the
        // chip's width.
        EXPECT_TRUE(label->text().endsWith(u"…")) << "the cut label";
        EXPECT_LE(label->geometry().right(), h.chip->width());
    }
}

}  // namespace
