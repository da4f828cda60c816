/*
 * Builds and animates a card that reports how far a research run has come. Its state arrives as
 * one Inputs value, and a change of inputs or theme discards the whole body and builds a new one.
 * Between rebuilds only the progress bar and the pulsing dot move, driven by two tickers through
 * m_bar and m_dot. The animation values live in the card, so a new body picks up where the old one
 * stood. Nothing is built until a localization scope exists above the card. Step, skip and cancel
 * taps leave through the callbacks.
 */
#include "features/home/chat/research/research_progress_widget.h"

#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/research_action_button.h"
#include "features/home/chat/research/research_label.h"
#include "features/home/chat/research/research_sources_bottom_sheet.h"
#include "features/home/chat/research/research_tap_area.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"
#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kProgressCardPadding = 16;
constexpr double kProgressCardRadius = 16;
// Diameter of the dot at scale 1.0; the widget around it is larger, to leave room for the pulse.
constexpr double kPulseDotSize = 8;
constexpr int kStageCircleSize = 20;
constexpr int kLiveBoxMaxLines = 5;

// Maps linear time to a cubic curve that is slow at both ends: 0.25 gives 0.0625 and 0.5 gives
// 0.5. The clamp lets callers pass a time beyond the end and still get 1.
double easeInOut(double t) {
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
}

// A flat bar without state of its own beyond the last look it was given. The card multiplies the
// share by the growth before handing it over, so the bar knows nothing of the animation.
class ResearchProgressBar final : public QWidget {
public:
    // The height of 8 goes with the corner radius of 4 in paintEvent: together they make fully
    // round ends. Change both or neither.
    explicit ResearchProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(8); }

    // Called on each growth tick as well as on a rebuild, so it only stores the values and asks
    // for a repaint.
    void setLook(double fraction, const QColor& fill, const QColor& track) {
        m_fraction = fraction;
        m_fill = fill;
        m_track = track;
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_track);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // At 0 the track alone is drawn, with no sliver of fill at the left edge.
        if (m_fraction > 0) {
            painter.setBrush(m_fill);
            // A fraction above 1 is held to the full width of the bar.
            painter.drawRoundedRect(QRectF(0, 0, width() * std::min(1.0, m_fraction), height()), 4, 4);
        }
    }

private:
    double m_fraction = 0;
    QColor m_fill;
    QColor m_track;
};

// A dot that grows and shrinks around its centre inside a widget of constant size. The scale comes
// from the card; the dot has no timer.
class ResearchPulseDot final : public QWidget {
public:
    ResearchPulseDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        // Sized for the largest pulse, so that scaling never changes the layout: 8 * 1.3 is 10.4,
        // rounded up to 11, plus 2 pixels for the smoothed edge, makes 13. Raising kPulseMaxScale
        // enlarges the widget with it.
        const int side = int(std::ceil(kPulseDotSize * ResearchProgressWidget::kPulseMaxScale)) + 2;
        setFixedSize(side, side);
    }
    void setScale(double scale) {
        m_scale = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // At rest the radius is 4, at the peak 8 * 1.3 / 2 = 5.2, which still fits in the 6.5
        // pixels from centre to edge.
        const double radius = kPulseDotSize * m_scale / 2;
        painter.drawEllipse(QRectF(rect()).center(), radius, radius);
    }

private:
    QColor m_color;
    double m_scale = 1.0;
};

// The mark in front of a stage: filled with a check when done, an empty ring otherwise. It is
// fixed at construction; a stage that becomes done gets a new circle in the next rebuild.
class ResearchStageCircle final : public QWidget {
public:
    ResearchStageCircle(bool done, const ZunoColorScheme& colors, QWidget* parent)
        : QWidget(parent), m_done(done), m_colors(colors) {
        setFixedSize(kStageCircleSize, kStageCircleSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_done ? m_colors.primary : m_colors.outline, 2));
        painter.setBrush(m_done ? m_colors.primary : m_colors.surfaceContainerHighest());
        // The inset of 1 is half the pen width, so the 2-pixel ring stays inside the widget and is
        // not cut off at its edges.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (m_done) {
            // An inset of 4 on each side leaves the check a box of 12 in the 20-pixel circle.
            ZunoGlyphs::paint(painter, ZunoGlyph::check, QRectF(rect()).adjusted(4, 4, -4, -4),
                              m_colors.surface);
        }
    }

private:
    bool m_done;
    // Held by value, so painting needs no theme lookup. A theme change reaches the circle by
    // replacing it, since applyTheme rebuilds the body.
    ZunoColorScheme m_colors;
};

}  // namespace

// Sets up the tickers and the outer column but builds no content: that waits for render, called
// from applyTheme or setInputs. The clock is not owned and must outlive the card; null selects the
// system clock.
ResearchProgressWidget::ResearchProgressWidget(Inputs inputs, Callbacks callbacks, Clock* clock,
                                               QWidget* parent)
    : ZunoWidget(parent), m_inputs(std::move(inputs)), m_callbacks(std::move(callbacks)), m_clock(clock) {
    setObjectName(QStringLiteral("researchProgressWidget"));
    // The card is as tall as its content; a column around it keeps the rest of its room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Written as this->clock() because the constructor's parameter of the same name hides the
    // method, and that pointer may be null.
    m_pulse = std::make_unique<FrameTicker>(this->clock(), [this](std::chrono::milliseconds elapsed, auto) {
        const qint64 period = 2 * kPulseHalfPeriod.count();
        // The phase runs from 0 to 2 over one period, and its second half is mirrored so the dot
        // shrinks the way it grew. At 500 ms the phase is 0.5 and the scale 1.15; at 1000 ms it
        // peaks at 1.3; at 1500 ms the phase is 1.5, mirrored to 0.5, and the scale is 1.15 again.
        const double phase = double(elapsed.count() % period) / double(kPulseHalfPeriod.count());
        m_pulseScale = 1.0 + (kPulseMaxScale - 1.0) * easeInOut(phase <= 1 ? phase : 2 - phase);
        // m_dot is null before the first build and in a completed card. The cast is static because
        // the dot class has no Q_OBJECT for qobject_cast to use; whatever m_dot is set to must
        // therefore be a ResearchPulseDot.
        if (auto* dot = static_cast<ResearchPulseDot*>(m_dot)) {
            dot->setScale(m_pulseScale);
        }
    });
    m_growthTicker =
        std::make_unique<FrameTicker>(this->clock(), [this](std::chrono::milliseconds elapsed, auto) {
            // Half a second in, the growth is 0.5, so a run with 2 of 4 stages done shows a
            // quarter of the bar filled; at the end it shows half.
            m_growth = easeInOut(double(elapsed.count()) / double(kGrowthDuration.count()));
            if (elapsed >= kGrowthDuration) {
                m_growth = 1;
                // The growth runs once and ends here. From then on a change in the stages reaches
                // the bar through a rebuild, at full growth.
                m_growthTicker->stop();
            }
            // The growth may advance before any body exists, so the bar can be null. The same rule
            // as for the dot holds for the cast: only a ResearchProgressBar may be stored in
            // m_bar.
            if (auto* bar = static_cast<ResearchProgressBar*>(m_bar)) {
                bar->setLook(shareDone(m_inputs.researchStages) * m_growth,
                             ZunoContextExtension::colorScheme(this).primary,
                             withOpacity(ZunoContextExtension::colorScheme(this).primary, 0.12));
            }
        });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kProgressCardPadding, kProgressCardPadding, kProgressCardPadding,
                                 kProgressCardPadding);
    // Must follow the creation of m_pulse, which it uses without a check. A card constructed with
    // an active run starts pulsing here.
    updatePulse();
}

// Defined here rather than in the header because the header only forward-declares FrameTicker, and
// destroying a unique_ptr needs the complete type.
ResearchProgressWidget::~ResearchProgressWidget() = default;

Clock& ResearchProgressWidget::clock() const {
    return m_clock ? *m_clock : Clock::system();
}

// Replaces the whole state, not single fields: whatever the caller leaves at its default is shown
// as such. References from inputs() see the new values afterwards.
void ResearchProgressWidget::setInputs(Inputs inputs) {
    m_inputs = std::move(inputs);
    render();
    updatePulse();
}

// No rebuild is needed: the buttons and chips look up m_callbacks when tapped, so those already on
// screen use the new functions at once.
void ResearchProgressWidget::setCallbacks(Callbacks callbacks) {
    m_callbacks = std::move(callbacks);
}

bool ResearchProgressWidget::isPulsing() const {
    return m_pulse->isRunning();
}

// Completion wins over activity: with both flags set, the card counts as finished and does not
// pulse.
bool ResearchProgressWidget::shouldPulse() const {
    return m_inputs.isActive && !m_inputs.isCompleted;
}

// Brings the ticker in line with the inputs. It may be called as often as inputs arrive: a pulse
// already running is not started again.
void ResearchProgressWidget::updatePulse() {
    if (!shouldPulse()) {
        m_pulse->stop();
        m_pulseScale = 1.0;
    } else if (!m_pulse->isRunning()) {
        m_pulse->start();
    }
}

// Starts the bar's growth on the first show only, so hiding the card and showing it again does not
// replay the animation.
void ResearchProgressWidget::showEvent(QShowEvent* event) {
    ZunoWidget::showEvent(event);
    if (!m_growthStarted) {
        m_growthStarted = true;
        m_growthTicker->start();
    }
}

// The fraction behind the bar. The early return for no stages also avoids a division of 0 by 0; 2
// done of 3 gives about 0.667.
double ResearchProgressWidget::shareDone(const ResearchStages& stages) {
    if (stages.isEmpty()) {
        return 0;
    }
    const auto done =
        std::count_if(stages.begin(), stages.end(), [](const auto& stage) { return stage.second; });
    return double(done) / double(stages.size());
}

// Counts the stages itself instead of scaling shareDone, which keeps the division in integers.
int ResearchProgressWidget::percentage(const ResearchStages& stages) {
    if (stages.isEmpty()) {
        return 0;
    }
    const auto done =
        std::count_if(stages.begin(), stages.end(), [](const auto& stage) { return stage.second; });
    // Whole numbers only, so 1 of 3 reads 33 and no rounding error turns 5 of 6 into 84.
    return int(done * 100 / stages.size());
}

// The index counts from zero, the label from one: title "Search" at index 2 becomes "Step 3:
// Search". The prefix test is case-sensitive and includes the space, so "Stepwise" is still
// numbered.
QString ResearchProgressWidget::chipLabel(const QString& title, int index) {
    if (title.startsWith(QLatin1String("Step "))) {
        return title;
    }
    // The title is filled in last, so a percent sign followed by a digit in it is not taken for a
    // placeholder.
    return QStringLiteral("Step %1: %2").arg(index + 1).arg(title);
}

// Takes the current time as an argument, so the result depends on the inputs and, for older times,
// the local time zone. With 125 seconds passed it gives "2m ago", with 3599 "59m ago", and from
// 3600 on the clock time.
QString ResearchProgressWidget::formatTimestamp(const QString& text, const Timestamp& now) {
    const std::optional<Timestamp> parsed = Timestamp::parseIso8601(text);
    if (!parsed) {
        return text;
    }
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *parsed).count();
    // A time ahead of `now` gives a negative difference and also reads "just now", which covers a
    // producer whose clock runs fast.
    if (seconds < 60) {
        return QStringLiteral("just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        return QStringLiteral("%1m ago").arg(minutes);
    }
    // Shown in the reader's own time, whatever zone the producer wrote.
    return parsed->toDateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Matches the whole name exactly, including case. A stage under any other name still gets its row,
// with the circle as its icon, so renaming a stage elsewhere means renaming it here.
ZunoGlyph ResearchProgressWidget::stageIcon(const QString& stageName) {
    static const QList<std::pair<QString, ZunoGlyph>> icons{
        {QStringLiteral("Planning"), ZunoGlyph::timeline},
        {QStringLiteral("Classification"), ZunoGlyph::category},
        {QStringLiteral("Source Discovery"), ZunoGlyph::search},
        {QStringLiteral("Content Analysis"), ZunoGlyph::analytics},
        {QStringLiteral("Strategy Adjustment"), ZunoGlyph::tune},
        {QStringLiteral("Final Report"), ZunoGlyph::document},
    };
    for (const auto& [name, icon] : icons) {
        if (name == stageName) {
            return icon;
        }
    }
    return ZunoGlyph::circle;
}

void ResearchProgressWidget::applyTheme() {
    // Showing the rebuilt parts polishes this widget again, which lands here.
    if (!m_rendering) {
        render();
    }
}

// Rebuilds the body from m_inputs. It is the one place that calls the build methods, and its
// conditions are their preconditions: buildLiveBox, for one, reads the step content without
// checking it.
void ResearchProgressWidget::render() {
    // The texts come from the localization scope above: without one yet, the first polish builds the card.
    if (!LocalizationScope::find(this)) {
        return;
    }
    const QScopedValueRollback rendering(m_rendering, true);
    if (m_body) {
        // The old body leaves the layout's reckoning at once by being hidden, but is deleted
        // later: a rebuild can start inside the tap handler of one of its own chips, when that
        // chip must still exist.
        m_body->hide();
        m_body->deleteLater();
    }
    // Replaced before the parts are built, because each build method parents its widget to m_body.
    // buildProgress and buildStatus then repoint m_bar and m_dot, so neither refers to the old
    // body once this method returns.
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    if (!m_inputs.isCompleted) {
        column->addWidget(buildControls());
    }
    if (!m_inputs.stepTitles.isEmpty()) {
        column->addWidget(buildStepChips());
    }
    column->addWidget(buildProgress());
    if (!m_inputs.researchStages.isEmpty()) {
        column->addWidget(buildStages());
    }
    // Content alone is not enough: an idle or finished run keeps its last text in the inputs but
    // does not show it.
    if (m_inputs.currentStepContent && m_inputs.isActive && !m_inputs.isCompleted) {
        column->addWidget(buildLiveBox());
    }
    column->addWidget(buildStatus());
    m_column->addWidget(m_body);
    updateGeometry();
    update();
}

// Builds the icon, the title with the current step below it, and the chip that counts sources. The
// last two appear only when there is something to show.
QWidget* ResearchProgressWidget::buildHeader() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* header = new QWidget(m_body);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::science, 24, header);
    icon->setColor(colors.primary);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = researchLabel(texts.deepWebResearch(),
                                  ZunoContextExtension::font(this, text.titleMedium.withWeight(600)),
                                  colors.primary, header);
    title->setObjectName(QStringLiteral("researchTitle"));
    titles->addWidget(title);
    const QStringList& steps = m_inputs.stepTitles;
    // The default index of -1, or one past the end of the titles, leaves out the line instead of
    // reading outside the list.
    if (m_inputs.currentStepIndex >= 0 && m_inputs.currentStepIndex < steps.size()) {
        QLabel* current =
            researchLabel(texts.currentStep(steps.at(m_inputs.currentStepIndex)),
                          ZunoContextExtension::font(this, text.bodySmall), colors.onSurfaceVariant, header);
        current->setObjectName(QStringLiteral("researchCurrentStep"));
        current->setWordWrap(true);
        titles->addWidget(current);
    }
    row->addLayout(titles, 1);
    // The count and the list of sources are separate inputs. The chip follows the count, while a
    // tap follows the list.
    if (m_inputs.discoveredSources > 0) {
        auto* chip = new ResearchTapArea(header, m_clock);
        chip->setObjectName(QStringLiteral("researchSourcesChip"));
        chip->setLook(withOpacity(colors.secondary, 0.12), withOpacity(colors.secondary, 0.3), 12);
        chip->setOnTap([this] { openSources(); });
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 4, 10, 4);
        chipRow->setSpacing(6);
        QLabel* count = researchLabel(texts.sourcesFound(m_inputs.discoveredSources),
                                      ZunoContextExtension::font(this, text.labelMedium.withWeight(600)),
                                      colors.secondary, chip);
        count->setObjectName(QStringLiteral("researchSourcesCount"));
        chipRow->addWidget(count);
        auto* eye = ZunoSVGIcon::passive(ZunoGlyph::eye, 16, chip);
        eye->setColor(colors.secondary);
        chipRow->addWidget(eye);
        row->addWidget(chip, 0, Qt::AlignTop);
    }
    return header;
}

// Does nothing when the list is absent or empty. The sheet gets its own copy, so sources that
// arrive while it is open show up the next time it is opened.
void ResearchProgressWidget::openSources() {
    if (m_inputs.discoveredSourcesList && !m_inputs.discoveredSourcesList->isEmpty()) {
        ResearchSourcesBottomSheet::show(this, *m_inputs.discoveredSourcesList);
    }
}

QWidget* ResearchProgressWidget::buildControls() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* controls = new QWidget(m_body);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    // Created without a parent; adding it to the row makes `controls` its owner. The cancel button
    // below works the same way.
    auto* skip = new ResearchActionButton(ZunoGlyph::skipNext, texts.skipRemaining(), [this] {
        // An empty std::function throws when called, so an unset callback makes the tap do
        // nothing.
        if (m_callbacks.onSkip) {
            m_callbacks.onSkip();
        }
    });
    skip->setObjectName(QStringLiteral("researchSkipButton"));
    skip->setColors(colors.onSurfaceVariant, colors.outline);
    row->addWidget(skip);
    auto* cancel = new ResearchActionButton(ZunoGlyph::stop, texts.cancel(), [this] {
        if (m_callbacks.onCancel) {
            m_callbacks.onCancel();
        }
    });
    cancel->setObjectName(QStringLiteral("researchCancelButton"));
    cancel->setColors(colors.error, colors.error);
    row->addWidget(cancel);
    return controls;
}

// Puts the step titles in a strip that scrolls sideways. The tallest chip fixes the height of the
// strip, and the strip plus its scroll bar that of the whole area.
QWidget* ResearchProgressWidget::buildStepChips() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("researchStepChips"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A row of chips a screen reader reads one by one; the row itself is no stop on the Tab way.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QFont font = ZunoContextExtension::font(this, text.labelMedium);
    int chipHeight = 0;
    for (int index = 0; index < m_inputs.stepTitles.size(); ++index) {
        // An index outside the list matches no chip, so none is drawn as selected.
        const bool selected = index == m_inputs.currentStepIndex;
        auto* chip = new ResearchTapArea(strip, m_clock);
        chip->setObjectName(QStringLiteral("researchStepChip"));
        chip->setProperty("selected", selected);
        chip->setLook(selected ? colors.secondary : Qt::transparent,
                      selected ? colors.secondary : withOpacity(colors.outline, 0.6), 8);
        // The index is captured by value, since the loop variable is gone by the time of a tap.
        // The handler reports the choice only; the highlight moves when new inputs carry the new
        // index.
        chip->setOnTap([this, index] {
            if (m_callbacks.onStepSelected) {
                m_callbacks.onStepSelected(index);
            }
        });
        chip->setCaption(chipLabel(m_inputs.stepTitles.at(index), index), font,
                         selected ? colors.surface : colors.onSurface, QMargins(12, 6, 12, 6));
        row->addWidget(chip);
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
    }
    row->addStretch();
    scroll->setWidget(strip);
    // Has to come after setWidget, which switches the background fill on for the widget it takes;
    // set earlier, it would be undone and the strip would cover the card's colour.
    strip->setAutoFillBackground(false);
    // Keeps room for the scroll bar even while it is hidden, so it never lies over the chips and
    // the card does not jump when it appears. Chips of 28 and a bar of 14 give 44.
    scroll->setFixedHeight(chipHeight + scroll->horizontalScrollBar()->sizeHint().height() + 2);
    strip->setFixedHeight(chipHeight);
    return scroll;
}

QWidget* ResearchProgressWidget::buildProgress() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* block = new QWidget(m_body);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* labels = new QHBoxLayout;
    labels->addWidget(researchLabel(AppLocalizations::of(this).researchProgress(),
                                    ZunoContextExtension::font(this, text.bodyMedium.withWeight(600)),
                                    colors.onSurface, block));
    labels->addStretch();
    // Shows the final share from the start, while the bar below is still growing towards it.
    QLabel* percent = researchLabel(QStringLiteral("%1%").arg(percentage(m_inputs.researchStages)),
                                    ZunoContextExtension::font(this, text.bodyMedium.withWeight(700)),
                                    colors.primary, block);
    percent->setObjectName(QStringLiteral("researchPercentage"));
    labels->addWidget(percent);
    column->addLayout(labels);
    auto* bar = new ResearchProgressBar(block);
    bar->setObjectName(QStringLiteral("researchProgressBar"));
    // Applies the current growth, so a rebuild in the middle of the animation neither jumps to the
    // full share nor falls back to an empty bar.
    bar->setLook(shareDone(m_inputs.researchStages) * m_growth, colors.primary,
                 withOpacity(colors.primary, 0.12));
    m_bar = bar;
    column->addWidget(bar);
    return block;
}

// One row per stage, in the order of the inputs. A finished stage differs by its circle, its icon
// colour and its bolder, stronger text.
QWidget* ResearchProgressWidget::buildStages() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* list = new QWidget(m_body);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& [name, done] : m_inputs.researchStages) {
        auto* stage = new QWidget(list);
        stage->setObjectName(QStringLiteral("researchStage"));
        stage->setProperty("done", done);
        auto* row = new QHBoxLayout(stage);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new ResearchStageCircle(done, colors, stage));
        auto* icon = ZunoSVGIcon::passive(stageIcon(name), 18, stage);
        icon->setColor(done ? colors.primary : colors.onSurfaceVariant);
        row->addWidget(icon);
        QLabel* label = researchLabel(
            name, ZunoContextExtension::font(this, done ? text.bodyMedium.withWeight(600) : text.bodyMedium),
            done ? colors.onSurface : colors.onSurfaceVariant, stage);
        label->setObjectName(QStringLiteral("researchStageName"));
        row->addWidget(label, 1);
        column->addWidget(stage);
    }
    return list;
}

// Shows the text of the current step, framed by what the raw response tells about it. Requires
// currentStepContent to hold a value; the response may be missing.
QWidget* ResearchProgressWidget::buildLiveBox() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("researchLiveBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::webhook, 16, box);
    icon->setColor(colors.primary);
    header->addWidget(icon);
    header->addWidget(researchLabel(QStringLiteral("Latest WebSocket Response"),
                                    ZunoContextExtension::font(this, text.bodySmall.withWeight(600)),
                                    colors.primary, box));
    header->addStretch();
    // Without a response an empty object stands in, whose lookups are undefined, so the event tag
    // and the receipt time are both left out.
    const QJsonObject response = m_inputs.websocketRawResponse.value_or(QJsonObject());
    const QJsonValue eventType = response.value(u"event_type");
    if (!eventType.isUndefined()) {
        // An event type that is not a string is converted rather than dropped: the number 7 is
        // shown as "7".
        const QString tagText =
            eventType.isString() ? eventType.toString() : eventType.toVariant().toString();
        auto* tag = new ResearchTapArea(box, m_clock);
        tag->setLook(withOpacity(colors.secondary, 0.15), Qt::transparent, 6);
        auto* tagRow = new QHBoxLayout(tag);
        tagRow->setContentsMargins(8, 2, 8, 2);
        QLabel* tagLabel = researchLabel(tagText.toUpper(),
                                         ZunoContextExtension::font(this, text.labelSmall.withWeight(600)),
                                         colors.secondary, tag);
        tagLabel->setObjectName(QStringLiteral("researchLiveEventType"));
        tagRow->addWidget(tagLabel);
        header->addWidget(tag);
    }
    column->addLayout(header);
    auto* frame = new ResearchTapArea(box, m_clock);
    frame->setLook(withOpacity(colors.onSurface, 0.04), withOpacity(colors.outline, 0.4), 8);
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(10, 8, 10, 8);
    auto* content = new ClampedTextView(kLiveBoxMaxLines, frame);
    content->setObjectName(QStringLiteral("researchLiveContent"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    content->setTextFont(mono);
    content->setTextColor(colors.onSurface);
    content->setText(*m_inputs.currentStepContent);
    frameColumn->addWidget(content);
    column->addWidget(frame);
    const QJsonValue received = response.value(u"timestamp");
    if (!received.isUndefined()) {
        QFont italic = ZunoContextExtension::font(this, text.labelSmall);
        italic.setItalic(true);
        // The age is worked out once, when the box is built, and does not count on by itself; the
        // next rebuild brings it up to date.
        QLabel* when = researchLabel(
            QStringLiteral("Received: ") + formatTimestamp(received.toVariant().toString(), clock().now()),
            italic, colors.onSurfaceVariant, box);
        when->setObjectName(QStringLiteral("researchLiveReceived"));
        column->addWidget(when);
    }
    return box;
}

// Ends the card with one of two rows: a still green dot with a closing message, or the pulsing dot
// with the step being worked on.
QWidget* ResearchProgressWidget::buildStatus() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* status = new QWidget(m_body);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QFont italic = ZunoContextExtension::font(this, text.bodySmall);
    italic.setItalic(true);
    if (m_inputs.isCompleted) {
        const QColor green = QColor(0x4C, 0xAF, 0x50);
        auto* dot = new ResearchPulseDot(green, status);
        dot->setObjectName(QStringLiteral("researchCompletedDot"));
        row->addWidget(dot);
        QLabel* done =
            researchLabel(QStringLiteral("Research completed successfully!"),
                          ZunoContextExtension::font(this, text.bodySmall.withWeight(600)), green, status);
        done->setObjectName(QStringLiteral("researchStatusText"));
        row->addWidget(done);
        row->addStretch();
        QLabel* below =
            researchLabel(QStringLiteral("See full report below"), italic, colors.onSurfaceVariant, status);
        below->setObjectName(QStringLiteral("researchSeeReport"));
        row->addWidget(below);
        // The completed dot stays out of the ticker's reach, and the pointer to the dot of the
        // previous body, which is about to be deleted, is dropped.
        m_dot = nullptr;
        return status;
    }
    auto* dot = new ResearchPulseDot(colors.primary, status);
    dot->setObjectName(QStringLiteral("researchPulseDot"));
    // Starts at the scale the pulse has reached, so a rebuild in mid-pulse does not make the dot
    // jump back to its resting size.
    dot->setScale(m_pulseScale);
    m_dot = dot;
    row->addWidget(dot);
    auto* processing = new ClampedTextView(1, status);
    processing->setObjectName(QStringLiteral("researchStatusText"));
    processing->setTextFont(italic);
    processing->setTextColor(colors.onSurfaceVariant);
    // This title is an input of its own and is not looked up by currentStepIndex, so it can be
    // shown without any step titles.
    processing->setText(m_inputs.currentStepTitle
                            ? QStringLiteral("Processing: ") + *m_inputs.currentStepTitle
                            : QStringLiteral("Research in progress..."));
    row->addWidget(processing, 1);
    return status;
}

void ResearchProgressWidget::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(theme.colorScheme.primary, 0.2), 1));
    painter.setBrush(theme.cardColor);
    // Moved in by half a pixel, so the 1-pixel border falls on whole pixels and is not cut at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kProgressCardRadius,
                            kProgressCardRadius);
}
