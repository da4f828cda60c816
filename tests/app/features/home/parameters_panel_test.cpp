/*
 * Checks the model parameters panel in two parts. The first calls the static rules directly: the
 * ranges for a model id, slider divisions, badge texts, validity and clamping. The second opens
 * the portal in a window over the real engine: a slider's change goes through the portal's
 * callback into the cubit, whose state change feeds the portal again, so the tests read results
 * from the stored state. Transitions run on the fixture's clock and move only when a test advances
 * it. The portal is built from the state of that moment, so what a test sets before building it
 * matters.
 */
#include "features/home/widgets/ai_parameters_portal.h"
#include "features/home/widgets/anchored_portal.h"
#include "features/home/widgets/parameters_overlay.h"

#include "shared/widgets/zuno_slider.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include "app/features/home/input_panels_fixture.h"
#include "app/features/home/labels_fit.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QLabel>

#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;

// ---- Ranges, divisions and texts

struct RangeCase {
    const char* name;
    // No value means no model is chosen, while an empty string means a model without a usable id;
    // both lead to the wide ranges.
    std::optional<QString> modelId;
    ParameterRanges expected;
};

// The pairs stand for temperature, top P, frequency penalty and presence penalty, in that order,
// each with both ends included.
const ParameterRanges kWideRanges{{0, 2}, {0, 1}, {-2, 2}, {-2, 2}};
const ParameterRanges kUnitRanges{{0, 1}, {0, 1}, {0, 1}, {0, 1}};

class ParameterRangesByModel : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParameterRangesByModel, FollowTheFirstMarkerOfTheLowerCasedId) {
    const RangeCase& row = GetParam();
    std::optional<OpenRouterModelModel> model;
    if (row.modelId) {
        model = OpenRouterModelModel{};
        model->id = row.modelId;
    }
    EXPECT_EQ(ParametersOverlay::getParameterRanges(model), row.expected);
}

// The order in which markers are looked for shows in gpt-4-claude-mix: it contains both, and the
// wide ranges win because gpt-4 is tried before claude. An id without a known marker gets the wide
// ranges too. Command models keep a temperature up to 2 but allow no negative penalties.
INSTANTIATE_TEST_SUITE_P(
    Models, ParameterRangesByModel,
    ::testing::Values(RangeCase{"no_model", std::nullopt, kWideRanges},
                      RangeCase{"default_model", QStringLiteral("openai/gpt-5-mini"), kWideRanges},
                      RangeCase{"claude_in_capitals", QStringLiteral("Anthropic/CLAUDE-3-Opus"), kUnitRanges},
                      RangeCase{"gpt4_before_claude", QStringLiteral("gpt-4-claude-mix"), kWideRanges},
                      RangeCase{"mixtral", QStringLiteral("mistralai/mixtral-8x7b"), kWideRanges},
                      RangeCase{"gemini", QStringLiteral("google/gemini-pro"), kUnitRanges},
                      RangeCase{"palm", QStringLiteral("google/palm-2"), kUnitRanges},
                      RangeCase{
                          "command", QStringLiteral("cohere/command-r"), {{0, 2}, {0, 1}, {0, 1}, {0, 1}}},
                      RangeCase{"no_id", QString(), kWideRanges}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeTextCase {
    const char* name;
    ParameterRange range;
    double value;
    int divisions;
    QString badge;
    bool valid;
    QString message;
};

class ParameterRangeTexts : public ::testing::TestWithParam<RangeTextCase> {};

TEST_P(ParameterRangeTexts, GiveDivisionsBadgeValidityAndMessage) {
    const RangeTextCase& row = GetParam();
    // The width of the range sets the step: 1 in 100 divisions and 2 in 200 both step by 0.01,
    // while 4 in 80 steps by 0.05.
    EXPECT_EQ(ParametersOverlay::calculateDivisions(row.range), row.divisions);
    // Badges carry two decimals on ranges up to 2 wide and one on the range of 4, so -0.45 is
    // shown as -0.5 although the value itself is unchanged.
    EXPECT_EQ(ParametersOverlay::badgeText(row.value, row.range), row.badge);
    EXPECT_EQ(ParametersOverlay::isParameterValid(row.value, row.range), row.valid);
    EXPECT_EQ(ParametersOverlay::invalidMessage(row.range), row.message);
}

// NaN compares false with every number, so it lies inside no range and clamping has no nearer end
// to bring it to.
const double kNotANumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Ranges, ParameterRangeTexts,
    ::testing::Values(RangeTextCase{"unit_range",
                                    {0, 1},
                                    0.7,
                                    100,
                                    QStringLiteral("0.70"),
                                    true,
                                    QStringLiteral("Value must be between 0.0 and 1.0")},
                      RangeTextCase{"above_unit_range",
                                    {0, 1},
                                    1.5,
                                    100,
                                    QStringLiteral("1.50"),
                                    false,
                                    QStringLiteral("Value must be between 0.0 and 1.0")},
                      RangeTextCase{"temperature_range",
                                    {0, 2},
                                    1.25,
                                    200,
                                    QStringLiteral("1.25"),
                                    true,
                                    QStringLiteral("Value must be between 0.0 and 2.0")},
                      RangeTextCase{"penalty_range",
                                    {-2, 2},
                                    -0.45,
                                    80,
                                    QStringLiteral("-0.5"),
                                    true,
                                    QStringLiteral("Value must be between -2.0 and 2.0")},
                      RangeTextCase{"edges_are_inside",
                                    {-2, 2},
                                    2.0,
                                    80,
                                    QStringLiteral("2.0"),
                                    true,
                                    QStringLiteral("Value must be between -2.0 and 2.0")},
                      RangeTextCase{"not_a_number",
                                    {0, 1},
                                    kNotANumber,
                                    100,
                                    QStringLiteral("NaN"),
                                    false,
                                    QStringLiteral("Value must be between 0.0 and 1.0")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterClamping, BringsNumbersIntoTheRangesAndKeepsTheRest) {
    AIModelParameters parameters;
    parameters.temperature = 1.5;
    parameters.topP = 0.4;
    parameters.frequencyPenalty = -1.2;
    parameters.presencePenalty = kNotANumber;
    parameters.maxTokens = 321;
    parameters.seed = 7;
    // Each value moves to the nearest end of its range: 1.5 falls to 1, -1.2 rises to 0, and 0.4
    // stays as it is. The token limit and the seed have no range here and pass through.
    const AIModelParameters clamped = ParametersOverlay::clampedToRanges(parameters, kUnitRanges);
    EXPECT_EQ(clamped.temperature, 1.0);
    EXPECT_EQ(clamped.topP, 0.4);
    EXPECT_EQ(clamped.frequencyPenalty, 0.0);
    // NaN is not equal to itself, so an equality check could never succeed here.
    EXPECT_TRUE(std::isnan(clamped.presencePenalty)) << "not a number stays, shown invalid";
    EXPECT_EQ(clamped.maxTokens, 321);
    EXPECT_EQ(clamped.seed, 7);
}

// ---- The panel over the real engine

class ParametersPanelTest : public InputPanelsFixture {
protected:
    /// The portal around a parameters button, fed from the engine's state as the input bar feeds it.
    void makePortal(int width = 800) {
        ZunoSVGIcon::Options icon;
        icon.size = 32;
        icon.glyph = ZunoGlyph::code;
        auto* trigger = new ZunoSVGIcon(icon);
        trigger->setObjectName(QStringLiteral("parametersButton"));
        AIParametersPortal::Options options;
        const HomeState& state = cubit->state();
        // The options take the flag, parameters and model as they are now; later changes reach the
        // portal only through the connection below.
        options.isVisible = state.isParametersPortalVisible;
        options.parameters = state.modelParameters;
        options.selectedModel = state.selectedModel;
        options.onChanged = [this](const AIModelParameters& parameters) {
            cubit->updateModelParameters(parameters);
        };
        options.onClose = [this] { cubit->closeParametersPortal(); };
        options.trigger = trigger;
        // With the fixture's clock the opening and closing transitions advance under the test's
        // control and not in real time.
        portal = new AIParametersPortal(std::move(options), clock);
        // The portal is the connection's context, so the lambda that uses it is disconnected when
        // the portal is destroyed.
        QObject::connect(cubit.get(), &HomeCubit::stateChanged, portal, [this] {
            const HomeState& next = cubit->state();
            portal->setVisibleFlag(next.isParametersPortalVisible);
            // Each state change passes on all three values, whichever of them changed. The
            // parameters go in before the model, so a model change is met by the values of the
            // same state.
            portal->setParameters(next.modelParameters);
            portal->setSelectedModel(next.selectedModel);
        });
        makeWindow(width, portal);
    }

    void open() {
        // This toggles, so the panel must be closed beforehand. The ASSERT below leaves only this
        // helper when it fails; the calling test goes on.
        cubit->toggleParametersPortal();
        finishTransitions();
        ASSERT_NE(portal->overlay(), nullptr);
    }

    template <typename W>
    W* part(const QString& name, ModelParameter parameter) const {
        // The overlay names its widgets with a prefix followed by the parameter's key. The panel
        // has to be open, and a name without a match gives null.
        return portal->overlay()->findChild<W*>(name + ParametersOverlay::keyOf(parameter));
    }

    QString badge(ModelParameter parameter) const {
        return part<QLabel>(QStringLiteral("parameterBadge_"), parameter)->text();
    }

    bool messageShown(ModelParameter parameter) const {
        // isVisible() is true only if the parents are shown as well, so a message can count as
        // shown only in an open panel.
        return part<QLabel>(QStringLiteral("parameterInvalid_"), parameter)->isVisible();
    }

    /// Clicks the slider of `parameter` where it picks `value`.
    void clickSliderAt(ModelParameter parameter, double value) {
        ZunoSlider* slider = part<ZunoSlider>(QStringLiteral("parameterSlider_"), parameter);
        ASSERT_NE(slider, nullptr);
        // Tries every pixel column and keeps the one whose value is nearest, so the helper needs
        // no knowledge of the slider's padding or rounding. Among equally near columns the
        // leftmost stays, because only a smaller distance replaces it.
        int best = 0;
        for (int x = 0; x < slider->width(); ++x) {
            if (std::abs(slider->valueAt(x) - value) < std::abs(slider->valueAt(best) - value)) {
                best = x;
            }
        }
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(best, slider->height() / 2));
        settleEvents();
    }

    // Null until makePortal() has run.
    AIParametersPortal* portal = nullptr;
};

TEST_F(ParametersPanelTest, OnlyAChangeOfTheFlagOpensItAndAPressOutsideClosesIt) {
    cubit->toggleParametersPortal();
    makePortal();
    finishTransitions();
    EXPECT_EQ(portal->portal()->layer(), nullptr) << "built while the flag was already set";

    // The flag falls and rises again, and the rise is the change that the portal answers by
    // building its layer.
    cubit->closeParametersPortal();
    cubit->toggleParametersPortal();
    settleEvents();
    QWidget* layer = portal->portal()->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->geometry(), window->root->rect()) << "the layer covers the whole window";
    clock.advance(100ms);
    // After 100 ms the transition is somewhere in the middle. The wide bounds check that it is
    // under way without fixing its curve, and 150 ms more must complete it.
    EXPECT_GT(portal->portal()->progress(), 0.3);
    EXPECT_LT(portal->portal()->progress(), 0.7);
    EXPECT_LT(portal->portal()->cardOpacity(), 1.0);
    clock.advance(150ms);
    EXPECT_EQ(portal->portal()->progress(), 1.0);
    EXPECT_DOUBLE_EQ(portal->portal()->cardScale(), 1.0);

    // Bottom centre 8 above the trigger's top centre.
    const QRect card = portal->portal()->card()->geometry();
    const QRect trigger = rectInWindow(portal->trigger());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge before
    // the gap of 8 is counted.
    EXPECT_EQ(card.bottom() + 1 + 8, trigger.top()) << "8 above the trigger";
    EXPECT_LE(std::abs(card.center().x() - trigger.center().x()), 1);
    EXPECT_EQ(card.width(), ParametersOverlay::kWidth);

    // The panel follows its trigger when the window changes size.
    window->root->resize(700, 500);
    settleEvents();
    EXPECT_EQ(layer->geometry(), window->root->rect());
    EXPECT_EQ(portal->portal()->card()->geometry().bottom() + 1 + 8, rectInWindow(portal->trigger()).top());

    // A press on the trigger lands on the layer over it: it closes the panel like any press outside.
    QTest::mousePress(layer, Qt::LeftButton, {}, rectInWindow(portal->trigger()).center());
    settleEvents();
    // The flag drops with the press, but the layer stays until the fade has run its course, so
    // flag and layer are checked separately.
    EXPECT_FALSE(cubit->state().isParametersPortalVisible);
    clock.advance(100ms);
    EXPECT_NE(portal->portal()->layer(), nullptr) << "still fading out";
    clock.advance(150ms);
    settleEvents();
    EXPECT_EQ(portal->portal()->layer(), nullptr);

    // A press inside the card does not close it.
    open();
    QTest::mouseClick(portal->overlay(), Qt::LeftButton, {}, QPoint(4, 4));
    settleEvents();
    EXPECT_TRUE(cubit->state().isParametersPortalVisible);

    // In a window too narrow to centre it over its trigger, the panel is kept inside the window.
    window->root->resize(300, 500);
    settleEvents();
    const QRect narrow = portal->portal()->card()->geometry();
    // The last column of a 300 wide window is 299, and the card's right edge keeps the margin from
    // it.
    EXPECT_EQ(narrow.right(), 300 - 1 - AnchoredPortal::kWindowMargin);
    EXPECT_GE(narrow.left(), AnchoredPortal::kWindowMargin);
}

TEST_F(ParametersPanelTest, SlidersStoreEveryChangeAndAModelChangeClampsIntoItsRanges) {
    // The catalogue has to be loaded first, since the models are picked from it by id.
    loadCatalogue();
    cubit->selectModel(modelWithId(QStringLiteral("openai/gpt-4o")));
    AIModelParameters hot = cubit->state().modelParameters;
    hot.temperature = 1.5;
    hot.frequencyPenalty = -1.0;
    cubit->updateModelParameters(hot);
    makePortal();
    open();
    EXPECT_EQ(badge(ModelParameter::temperature), QStringLiteral("1.50"));
    EXPECT_EQ(badge(ModelParameter::frequencyPenalty), QStringLiteral("-1.0"))
        << "one decimal on a range of 4";
    EXPECT_FALSE(messageShown(ModelParameter::temperature));

    clickSliderAt(ModelParameter::topP, 0.3);
    // The slider steps by 0.01, so the nearest value is at most 0.005 away; 0.006 leaves a little
    // room for rounding.
    EXPECT_NEAR(cubit->state().modelParameters.topP, 0.3, 0.006);
    EXPECT_EQ(cubit->state().modelParameters.temperature, 1.5) << "the others are kept";
    EXPECT_EQ(cubit->state().modelParameters.maxTokens, hot.maxTokens);

    // The gateway refuses values outside the new model's ranges: they are brought into them.
    cubit->selectModel(modelWithId(QStringLiteral("anthropic/claude-sonnet-4")));
    settleEvents();
    // The clamped values are read from the cubit, which shows that the portal stored them and did
    // not only display them. Temperature goes from 1.5 to 1 and the penalty from -1 to 0, while
    // top P was inside its range already.
    const AIModelParameters clamped = cubit->state().modelParameters;
    EXPECT_EQ(clamped.temperature, 1.0);
    EXPECT_EQ(clamped.frequencyPenalty, 0.0);
    EXPECT_NEAR(clamped.topP, 0.3, 0.006);
    EXPECT_EQ(badge(ModelParameter::temperature), QStringLiteral("1.00"));
    EXPECT_EQ(part<ZunoSlider>(QStringLiteral("parameterSlider_"), ModelParameter::temperature)->shownValue(),
              1.0);

    // A value that is no number stays marked until the user moves its slider.
    AIModelParameters broken = clamped;
    // Clamping leaves NaN alone, so this value arrives at the panel and has to be marked as
    // invalid.
    broken.temperature = kNotANumber;
    cubit->updateModelParameters(broken);
    settleEvents();
    ASSERT_TRUE(messageShown(ModelParameter::temperature));
    EXPECT_EQ(part<QLabel>(QStringLiteral("parameterInvalid_"), ModelParameter::temperature)->text(),
              QStringLiteral("Value must be between 0.0 and 1.0"));
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(portal->overlay());
    EXPECT_EQ(part<QLabel>(QStringLiteral("parameterBadge_"), ModelParameter::temperature)
                  ->palette()
                  .color(QPalette::WindowText),
              colors.onErrorContainer);
    // rgb() leaves the alpha out, so the halo may be translucent and still match the error colour.
    EXPECT_EQ(
        part<ZunoSlider>(QStringLiteral("parameterSlider_"), ModelParameter::temperature)->haloColor().rgb(),
        colors.error.rgb());
    clickSliderAt(ModelParameter::temperature, 0.7);
    EXPECT_NEAR(cubit->state().modelParameters.temperature, 0.7, 0.006);
    EXPECT_FALSE(messageShown(ModelParameter::temperature));

    // Closing by a press outside keeps what was moved.
    QTest::mousePress(portal->portal()->layer(), Qt::LeftButton, {}, QPoint(2, 2));
    finishTransitions();
    EXPECT_FALSE(cubit->state().isParametersPortalVisible);
    EXPECT_NEAR(cubit->state().modelParameters.temperature, 0.7, 0.006);
}

// By the keyboard alone: Tab reaches a slider, the arrow keys step it by one division, Page Up by ten, Home
// and End go to the ends, and a screen reader reads the value that is stored.
TEST_F(ParametersPanelTest, TheArrowKeysStepASliderAndAScreenReaderReadsItsValue) {
    loadCatalogue();
    cubit->selectModel(modelWithId(QStringLiteral("openai/gpt-4o")));
    AIModelParameters start = cubit->state().modelParameters;
    start.temperature = 1.0;
    cubit->updateModelParameters(start);
    makePortal();
    open();
    ZunoSlider* slider = part<ZunoSlider>(QStringLiteral("parameterSlider_"), ModelParameter::temperature);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->focusPolicy() & Qt::TabFocus) << "Tab does not reach the slider";
    slider->setFocus(Qt::TabFocusReason);
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
    ASSERT_NE(value, nullptr) << "the slider offers no value";
    // gpt-4o's temperature runs from 0 to 2 in 200 divisions.
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 2.0);
    // The smallest step is the width divided by the divisions, 2 / 200 = 0.01.
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.01);
    // Reads the cubit anew on every call, so the loop compares the stored value and not a copy
    // from before the key press.
    const auto temperature = [this] { return cubit->state().modelParameters.temperature; };
    // The presses build on each other, each starting from the value the last one left: 1.0 goes to
    // 1.01 and 1.02, then back down. Page Up adds ten steps of 0.01. Right after End and Left
    // after Home check that the slider stays at its limits.
    const struct {
        Qt::Key key;
        double expected;
    } presses[] = {{Qt::Key_Right, 1.01}, {Qt::Key_Up, 1.02},      {Qt::Key_Left, 1.01}, {Qt::Key_Down, 1.0},
                   {Qt::Key_PageUp, 1.1}, {Qt::Key_PageDown, 1.0}, {Qt::Key_End, 2.0},   {Qt::Key_Right, 2.0},
                   {Qt::Key_Home, 0.0},   {Qt::Key_Left, 0.0}};
    for (const auto& press : presses) {
        QTest::keyClick(slider, press.key);
        settleEvents();
        // The tolerance is far below a step, so rounding errors must not add up over the presses.
        EXPECT_NEAR(temperature(), press.expected, 1e-9) << "after key " << int(press.key);
        EXPECT_NEAR(value->currentValue().toDouble(), press.expected, 1e-9) << "the value read out";
    }
    EXPECT_FALSE(messageShown(ModelParameter::temperature));
}

TEST_F(ParametersPanelTest, AModelAlreadyChosenWhenThePortalIsBuiltClampsToo) {
    loadCatalogue();
    cubit->selectModel(modelWithId(QStringLiteral("anthropic/claude-sonnet-4")));
    AIModelParameters hot = cubit->state().modelParameters;
    hot.presencePenalty = -1.5;
    cubit->updateModelParameters(hot);
    // The panel is never opened here: building the portal is enough to bring -1.5 up to 0 and
    // store it through the change callback.
    makePortal();
    EXPECT_EQ(cubit->state().modelParameters.presencePenalty, 0.0);
}

// The panel fixture is a plain one, so the parameter interface is inherited beside it to give each
// test its window width.
class ParametersPanelLooks : public ParametersPanelTest, public ::testing::WithParamInterface<int> {};

// Every title, subtitle, badge and message has room in the 260-wide card, valid and invalid.
TEST_P(ParametersPanelLooks, NothingIsCutValidOrInvalid) {
    loadCatalogue();
    makePortal(GetParam());
    open();
    const auto expectRoomForTexts = [&](const QString& where) {
        // The labels could fit a card that itself runs out of the window, so the card's place is
        // checked as well.
        EXPECT_TRUE(window->root->rect().contains(portal->portal()->card()->geometry())) << qPrintable(where);
        expectLabelsFit(portal->overlay(), where);
    };
    const QString width = QString::number(GetParam());
    // Keeps hover effects out of the pictures.
    movePointerAway();
    window->inEachTheme([&](const QString& suffix) {
        expectRoomForTexts(QStringLiteral("valid"));
        TestScreenshots::save(window->root.get(), QStringLiteral("parameters_panel_valid_") + width + suffix);
    });
    AIModelParameters broken = cubit->state().modelParameters;
    // Two invalid values put two message lines into the card, which therefore needs more room than
    // with valid ones.
    broken.temperature = kNotANumber;
    broken.frequencyPenalty = kNotANumber;
    cubit->updateModelParameters(broken);
    settleEvents();
    window->inEachTheme([&](const QString& suffix) {
        expectRoomForTexts(QStringLiteral("invalid"));
        TestScreenshots::save(window->root.get(),
                              QStringLiteral("parameters_panel_invalid_") + width + suffix);
    });
}

// The width in digits is a valid test name, and it also keeps the screenshots of the two widths
// apart.
INSTANTIATE_TEST_SUITE_P(Widths, ParametersPanelLooks, ::testing::Values(800, 480),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
