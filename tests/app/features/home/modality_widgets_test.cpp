/*
 * These tests check the chips that filter models by kind and the badges that show a model's input
 * and output kinds. In the fixture a click runs in a circle: the bar reports a kind, the cubit
 * toggles it, and the changed state is written back to the bar, so the chips show what the state
 * holds. The badge layout is checked both through a widget and through its static functions. The
 * contrast and screenshot tests repeat their checks in each theme, because colours depend on it.
 */
#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/combined_modality_icons.h"
#include "features/home/widgets/models/filter_chip.h"
#include "features/home/widgets/models/modality_style.h"
#include "features/home/widgets/models/output_modality_filter_bar.h"

#include "start/theme/zuno_context_extension.h"

#include "app/features/home/catalogue_test_helpers.h"
#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QTest>

#include <cmath>

namespace {

// The order matters: the chip test walks this array and expects the chips from left to right in
// the same sequence.
constexpr std::array kModalityWidgetsAllKinds{OutputModality::text,  OutputModality::image,
                                              OutputModality::audio, OutputModality::video,
                                              OutputModality::code,  OutputModality::document};

// Every chip, the clear button and the caption get at least the room their text needs.
void expectFilterBarUncut(QWidget* bar, const QString& where) {
    // The search is recursive and also returns helper widgets, so hidden parts and those that are
    // neither chip, clear button nor label are skipped. The clear button is therefore measured
    // only while something is selected.
    for (QWidget* part : bar->findChildren<QWidget*>()) {
        if (!part->isVisible() ||
            !(qobject_cast<FilterChip*>(part) || part->objectName() == "clearFiltersButton" ||
              qobject_cast<QLabel*>(part))) {
            continue;
        }
        EXPECT_GE(part->width(), part->sizeHint().width()) << qPrintable(where + ": " + part->objectName());
        EXPECT_GE(part->height(), part->sizeHint().height()) << qPrintable(where + ": " + part->objectName());
        // Parts may sit inside nested containers, so their position is mapped to the bar before it
        // is tested against the bar's rectangle.
        const QRect placed(part->mapTo(bar, QPoint()), part->size());
        EXPECT_TRUE(bar->rect().contains(placed)) << qPrintable(where + ": " + part->objectName());
    }
}

// The bar wired as both model sheets wire it: every report toggles the kind in the catalogue state.
class FilterBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bar = m_harness.add(new OutputModalityFilterBar());
        m_harness.layout->addStretch();
        QObject::connect(m_bar, &OutputModalityFilterBar::filterChanged,
                         [this](OutputModality kind, bool) { m_cubit.toggleModalityFilter(kind); });
        // The return half of the circle. Without it the cubit would change, but the clear button
        // and the chips' selected look would not be driven by its state.
        QObject::connect(&m_cubit, &ListOfModelsCubit::stateChanged,
                         [this] { m_bar->setSelectedFilters(m_cubit.state().selectedModalityFilters); });
        m_harness.root->show();
        settleEvents();
    }

    FilterChip* chip(OutputModality kind) const {
        // Chips are found by an object name that ends in the kind's own string, so a change to
        // toString changes the lookup too. A missing chip gives null.
        return m_bar->findChild<FilterChip*>(QStringLiteral("filterChip_") + toString(kind));
    }
    QWidget* clearButton() const { return m_bar->findChild<QWidget*>(QStringLiteral("clearFiltersButton")); }

    KitHarness m_harness{{800, 200}};
    ServiceLocator m_locator;
    // Built from m_locator, so it has to stay declared after it.
    ListOfModelsCubit m_cubit{m_locator, ListOfModelsState{}};
    OutputModalityFilterBar* m_bar = nullptr;
};

TEST_F(FilterBarTest, ShowsSixChipsInOrderAndClearOnlyWhileAKindIsSelected) {
    EXPECT_EQ(m_bar->height(), 48);
    EXPECT_EQ(m_bar->findChild<QLabel*>(QStringLiteral("filterBarLabel"))->text(), QStringLiteral("Filter:"));
    // Holds the x just past the previous chip. The strict comparison asks for a gap: after a chip
    // at 60 that is 70 wide, the next one must start at 131 or later. Starting from 0 also keeps
    // the first chip off the bar's left edge.
    int previousRight = 0;
    for (OutputModality kind : kModalityWidgetsAllKinds) {
        FilterChip* kindChip = chip(kind);
        ASSERT_NE(kindChip, nullptr) << qPrintable(toString(kind));
        EXPECT_GT(kindChip->mapTo(m_bar, QPoint()).x(), previousRight) << "chips follow the kind order";
        previousRight = kindChip->mapTo(m_bar, QPoint(kindChip->width(), 0)).x();
    }
    EXPECT_FALSE(clearButton()->isVisible());

    // Video is clicked before text, against the kind order, to show that the state keeps the order
    // of selection.
    clickShown(chip(OutputModality::video));
    clickShown(chip(OutputModality::text));
    EXPECT_EQ(m_cubit.state().selectedModalityFilters,
              (QList<OutputModality>{OutputModality::video, OutputModality::text}));
    EXPECT_TRUE(chip(OutputModality::video)->isSelected());
    EXPECT_TRUE(clearButton()->isVisible());
    expectFilterBarUncut(m_bar, QStringLiteral("two selected"));

    // The fixture only knows how to toggle, so clearing works only if the bar reports each
    // selected kind once.
    clickShown(clearButton());
    EXPECT_TRUE(m_cubit.state().selectedModalityFilters.isEmpty()) << "clear toggles every selected kind off";
    EXPECT_FALSE(chip(OutputModality::video)->isSelected());
    EXPECT_FALSE(clearButton()->isVisible());
}

TEST_F(FilterBarTest, ChipsAnnounceTheirLabelAndWhatATapWillDo) {
    FilterChip* video = chip(OutputModality::video);
    EXPECT_EQ(video->accessibleName(), QStringLiteral("Video filter"));
    EXPECT_EQ(video->accessibleDescription(),
              QStringLiteral("Double tap to filter models that support Video in input or output"));
    // The name stays the same while the description follows the selection, so it is read again
    // after the click.
    clickShown(video);
    EXPECT_EQ(video->accessibleDescription(), QStringLiteral("Double tap to remove Video filter"));
    EXPECT_EQ(clearButton()->accessibleName(), QStringLiteral("Clear all filters"));
    EXPECT_EQ(clearButton()->accessibleDescription(),
              QStringLiteral("Double tap to remove all active filters"));
}

TEST(CombinedModalityIconsTest, ShowsInputBadgesThenOutputBadgesWithTheirTooltips) {
    // Text is given on both sides, so the tooltips must tell input from output and not just name
    // the kind.
    const CombinedModalityIcons icons({InputModality::text, InputModality::image}, {OutputModality::text});
    const QList<CombinedModalityIcons::Badge> badges = icons.badges();
    QStringList tips;
    for (const CombinedModalityIcons::Badge& badge : badges) {
        tips.append(badge.toolTip());
    }
    EXPECT_EQ(tips, (QStringList{QStringLiteral("Input: Text - Send text messages and prompts"),
                                 QStringLiteral("Input: Image - Upload and analyze images"),
                                 QStringLiteral("Output: Text - Generates text responses and content")}));
    EXPECT_FALSE(CombinedModalityIcons({}, {}).isVisibleTo(nullptr)) << "no kinds, no badge area";
    EXPECT_EQ(CombinedModalityIcons({}, {}).sizeHint(), QSize(0, 0));

    // The static layout needs no widget, so the width can be set to 90, too narrow for four badges
    // in a row. A total height above that of one badge shows that a second row was begun.
    const QList<CombinedModalityIcons::Badge> wrapped = CombinedModalityIcons::layoutBadges(
        {InputModality::text, InputModality::image, InputModality::audio}, {OutputModality::text}, 90);
    EXPECT_GT(CombinedModalityIcons::heightOf(wrapped), wrapped.front().rect.height()) << "badges wrap";
    for (const CombinedModalityIcons::Badge& badge : wrapped) {
        // QRect::right() is inclusive, so the last pixel within a width of 90 is 89.
        EXPECT_LE(badge.rect.right(), 89) << qPrintable(badge.toolTip());
    }
}

TEST(ModalityWidgetsContrast, EveryKindsInkReadsOnThePageAndTheKindsStayApart) {
    KitHarness harness({200, 100});
    harness.inEachTheme([&](const QString& suffix) {
        const QColor page = ZunoContextExtension::scaffoldBackgroundColor(harness.root.get());
        // A set drops duplicates, so a size of seven at the end means that no two kinds share an
        // ink in this theme.
        QSet<QRgb> inks;
        for (InputModality kind :
             {InputModality::text, InputModality::image, InputModality::file, InputModality::audio,
              InputModality::video, InputModality::code, InputModality::document}) {
            // The ink is derived from the kind's colour and the themed widget, so it is worked out
            // anew for each theme and compared with that theme's page colour.
            const QColor ink = modalityInk(modalityColor(kind, harness.root.get()), harness.root.get());
            inks.insert(ink.rgb());
            EXPECT_GE(TextContrast::ratio(ink, page), 2.5) << qPrintable(toString(kind) + suffix);
        }
        EXPECT_EQ(inks.size(), 7) << qPrintable(suffix);
    });
}

TEST(ModalityWidgetsScreenshot, FilterBarAndBadgesInBothThemes) {
    KitHarness harness({800, 260});
    auto* bar = harness.add(new OutputModalityFilterBar());
    // Two kinds are selected so that the picture shows chips in both looks and the clear button,
    // and the fit check covers that button.
    bar->setSelectedFilters({OutputModality::image, OutputModality::video});
    // Between them the rows use all seven input kinds and all six output kinds, so each badge
    // appears in the picture at least once.
    const QList<QPair<QList<InputModality>, QList<OutputModality>>> rows{
        {{InputModality::text, InputModality::image}, {OutputModality::text}},
        {{InputModality::file, InputModality::audio, InputModality::video}, {OutputModality::audio}},
        {{InputModality::code, InputModality::document},
         {OutputModality::image, OutputModality::code, OutputModality::document, OutputModality::video}},
    };
    for (const auto& [inputs, outputs] : rows) {
        harness.add(new CombinedModalityIcons(inputs, outputs));
    }
    harness.layout->addStretch();
    harness.inEachTheme([&](const QString& suffix) {
        // The fit is checked again in each theme before the picture is saved, and the suffix in
        // the message tells which theme failed.
        expectFilterBarUncut(bar, QStringLiteral("screenshot") + suffix);
        TestScreenshots::save(harness.root.get(), QStringLiteral("modality_filter_bar") + suffix);
    });
}

}  // namespace
