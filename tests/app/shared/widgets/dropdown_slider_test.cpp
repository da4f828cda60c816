/*
 * Checks the dropdown, its search and the slider. The search is first tried without a widget,
 * where the words of a query must occur in order, in any case and with pattern characters taken
 * literally. The fixture then gives the same kind of search to a mounted dropdown, and its tests
 * type, choose rows and read back what the callback collected. The slider tests cover the clamped
 * value and how enabled and disabled sliders answer the same click.
 */
#include "app/shared/kit_harness.h"
#include "shared/helpers/regex_service.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_search.h"
#include "shared/widgets/zuno_slider.h"
#include "support/accessible_tree.h"
#include "support/screenshot.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Several names hold characters with a meaning in regular expressions, such as +, brackets and the
// dot, so a missing escape shows up in the results. The order matters too, because expected
// results are listed in it.
const QStringList kModels{QStringLiteral("gpt-4o"), QStringLiteral("gpt-4"),
                          QStringLiteral("claude+ (v2) [beta]"), QStringLiteral("mistral.large"),
                          QStringLiteral("llama 3 70b")};

// Matching happens in the second lambda, on the value itself. The upper-case text from the first
// lambda is left out of the returned list, so a case compares plain values.
QStringList search(const QString& query) {
    const auto items = ZunoDropdownSearch::getItems<QString>(
        query, kModels, [](const QString& v) { return v.toUpper(); },
        [](const QString& v, const QRegularExpression& pattern) { return pattern.match(v).hasMatch(); });
    QStringList values;
    for (const auto& item : items) {
        values << item.value;
    }
    return values;
}

struct SearchCase {
    const char* name;
    const char* query;
    QStringList expected;
};

class DropdownSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DropdownSearch, MatchesWordsInOrderAndLiterally) {
    EXPECT_EQ(search(QString::fromUtf8(GetParam().query)), GetParam().expected);
}

// "gpt 4" needs "gpt" with a 4 somewhere after it, which both gpt names have, while "4 gpt" finds
// no name in that order. "gpt.4" finds nothing because the dot is literal; as a wildcard it would
// match the hyphen in "gpt-4". A double space only adds an empty word, which matches anywhere.
INSTANTIATE_TEST_SUITE_P(
    Queries, DropdownSearch,
    ::testing::Values(
        SearchCase{"empty_matches_all", "", kModels},
        SearchCase{"words_in_order", "gpt 4", {QStringLiteral("gpt-4o"), QStringLiteral("gpt-4")}},
        SearchCase{"words_out_of_order", "4 gpt", {}},
        SearchCase{"case_ignored", "GPT", {QStringLiteral("gpt-4o"), QStringLiteral("gpt-4")}},
        SearchCase{"plus_and_brackets_literal", "+ (v2) [beta]", {QStringLiteral("claude+ (v2) [beta]")}},
        SearchCase{"dot_literal", "gpt.4", {}},
        SearchCase{"dot_matches_dot", "l.large", {QStringLiteral("mistral.large")}},
        SearchCase{"double_space", "llama  70b", {QStringLiteral("llama 3 70b")}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(RegexServiceTest, JoinsEscapedWords) {
    EXPECT_EQ(RegexService::searchByWords(QStringLiteral("gpt 4")), QStringLiteral(".*gpt.*4.*"));
    // An empty query counts as one empty word between two wildcards, so the pattern matches
    // everything.
    EXPECT_EQ(RegexService::searchByWords(QString()), QStringLiteral(".*.*"));
    EXPECT_EQ(RegexService::searchByWords(QStringLiteral("a+")), QStringLiteral(".*a\\+.*"));
}

// The labels differ while the value is 1 in both. Equal items must also hash alike, or lookups in
// a QHash or QSet would miss them.
TEST(ZunoDropdownItemTest, EqualByValueOnly) {
    ZunoDropdownItem<int> a{QStringLiteral("one"), 1, {}, {}, {}};
    ZunoDropdownItem<int> b{QStringLiteral("uno"), 1, {}, {}, {}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

class DropdownWidgetTest : public ::testing::Test {
protected:
    // Starts with items[1], "gpt-4", selected, so choosing another row is a visible change. Values
    // passed to the callback gather in chosen, and the search builds its items afresh from kModels
    // on each query.
    DropdownWidgetTest() {
        for (const QString& model : kModels) {
            items.append({model, model, {}, {}, {}});
        }
        dropdown = harness.add(new ZunoDropdown<QString>(
            items, items[1], [this](const QString& v) { chosen << v; },
            [this](const QString& query) {
                return ZunoDropdownSearch::getItems<QString>(
                    query, kModels, [](const QString& v) { return v; },
                    [](const QString& v, const QRegularExpression& p) { return p.match(v).hasMatch(); });
            },
            QStringLiteral("Choose a model")));
        // Takes the spare height, so the closed field isn't stretched over the window.
        harness.layout->addStretch();
        harness.root->show();
    }

    KitHarness harness{{520, 560}};
    QList<ZunoDropdownItem<QString>> items;
    ZunoDropdown<QString>* dropdown = nullptr;
    QStringList chosen;
};

TEST_F(DropdownWidgetTest, SearchFiltersAndChoosingReportsTheValueAndClearsTheSearch) {
    dropdown->open();
    EXPECT_EQ(dropdown->shownLabels(), kModels);
    harness.snap(QStringLiteral("dropdown_open"));
    QTest::keyClicks(dropdown->searchField(), QStringLiteral("gpt 4"));
    EXPECT_EQ(dropdown->shownLabels(), (QStringList{QStringLiteral("gpt-4o"), QStringLiteral("gpt-4")}));
    // The row counts within the filtered list, whose first entry is "gpt-4o". It differs from the
    // initial selection, so the checks below can't pass on the old value.
    dropdown->chooseRow(0);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("gpt-4o")});
    EXPECT_TRUE(dropdown->searchField()->text().isEmpty());
    EXPECT_FALSE(dropdown->isOpen());
    // The next line dereferences the optional, so an empty one has to end the test here.
    ASSERT_TRUE(dropdown->selected().has_value());
    EXPECT_EQ(dropdown->selected()->label, QStringLiteral("gpt-4o"));
}

// A screen reader reads the closed field as a combo box named by its hint, and Space opens it.
TEST_F(DropdownWidgetTest, IsAComboBoxNamedByItsHintThatSpaceOpens) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dropdown);
    EXPECT_EQ(field->role(), QAccessible::ComboBox);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Choose a model"));
    EXPECT_EQ(unannouncedControls(), QStringList());
    // The policy is a set of flags, so the bit is tested instead of comparing for equality; a
    // policy that also accepts clicks passes.
    EXPECT_TRUE(dropdown->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(dropdown, Qt::Key_Space);
    EXPECT_TRUE(dropdown->isOpen());
}

TEST_F(DropdownWidgetTest, NothingFoundShowsTheEmptyState) {
    dropdown->open();
    QTest::keyClicks(dropdown->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(dropdown->shownLabels().isEmpty());
    harness.snap(QStringLiteral("dropdown_no_result"));
}

TEST_F(DropdownWidgetTest, ClosedFieldStandsOutFromThePageInEachTheme) {
    harness.snap(QStringLiteral("dropdown_closed"));
    harness.inEachTheme([&](const QString& theme) {
        const QImage shown = harness.root->grab().toImage();
        // Samples 8 pixels inside the left edge at half height. The page colour is then read 16
        // pixels further left, which is 8 pixels outside the field.
        const QPoint inside = dropdown->mapTo(harness.root.get(), QPoint(8, dropdown->height() / 2));
        const QColor field = shown.pixelColor(inside);
        const QColor page = shown.pixelColor(inside - QPoint(16, 0));
        // Lightness runs from 0 to 255, so the field has to differ from the page by at least 10 of
        // those steps, lighter or darker.
        EXPECT_GE(qAbs(field.lightness() - page.lightness()), 10)
            << qPrintable(field.name()) << " on " << qPrintable(page.name()) << " " << qPrintable(theme);
    });
}

struct SliderCase {
    const char* name;
    double value;
    double shown;
};

class SliderClamp : public ::testing::TestWithParam<SliderCase> {};

// The range is 0 to 2, so 5 is shown as 2 and -1 as 0, while 1.2 and the limit 2 itself stay as
// they are.
TEST_P(SliderClamp, ShowsTheValueWithinItsRange) {
    ZunoSlider::Options options;
    options.value = GetParam().value;
    options.minimum = 0;
    options.maximum = 2;
    ZunoSlider slider(options);
    EXPECT_DOUBLE_EQ(slider.shownValue(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, SliderClamp,
                         ::testing::Values(SliderCase{"inside", 1.2, 1.2}, SliderCase{"above", 5, 2},
                                           SliderCase{"below", -1, 0}, SliderCase{"at_max", 2, 2}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZunoSliderTest, DisabledSliderIgnoresDragsAndShowsNoHalo) {
    KitHarness harness{{420, 200}};
    QList<double> changes;
    ZunoSlider::Options options;
    options.value = 0.5;
    options.divisions = 10;
    options.onChanged = [&](double v) { changes << v; };
    auto* enabled = harness.add(new ZunoSlider(options));
    // The same options are changed and reused, so all three sliders report to one list. It has to
    // be still empty after the click on the disabled slider, which is why that click comes first.
    options.enabled = false;
    auto* disabled = harness.add(new ZunoSlider(options));
    options.enabled = true;
    // The invalid slider is there for the snapshot only.
    options.valid = false;
    options.value = 1.7;
    harness.add(new ZunoSlider(options));
    harness.root->show();
    QTest::mouseClick(disabled, Qt::LeftButton, {}, QPoint(disabled->width() - 22, 24));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(disabled->haloColor(), QColor(Qt::transparent));
    // The same spot, 22 pixels from the right edge, yields 1.0 on the enabled slider. This shows
    // that the earlier click did land where a slider reacts.
    QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(enabled->width() - 22, 24));
    EXPECT_EQ(changes, QList<double>{1.0});
    // rgba() puts the alpha in the top byte, so the leading FF also requires full opacity.
    EXPECT_EQ(enabled->activeColor().rgba(), 0xFF818CF8u);
    harness.snap(QStringLiteral("sliders"));
}

}  // namespace
