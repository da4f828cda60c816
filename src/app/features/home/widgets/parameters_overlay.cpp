/*
 * Shows a card with a slider for each of four model parameters and reports edits through a
 * callback. The overlay holds the current values; a slider move goes to updateParameters, which
 * stores the value, refreshes that control and then calls the owner. Values set from outside
 * update the controls without a callback. The selected model's id determines the permitted ranges,
 * and because a control's range is fixed when it is built, a model change rebuilds them all.
 * Values outside a range are kept and marked invalid, not corrected, unless a caller uses
 * clampedToRanges.
 */
#include "features/home/widgets/parameters_overlay.h"

#include "features/home/widgets/anchored_portal.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_slider.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The order here is the order of the controls from top to bottom.
constexpr std::array kPanelParameters{ModelParameter::temperature, ModelParameter::topP,
                                      ModelParameter::frequencyPenalty, ModelParameter::presencePenalty};
// Shrinking stops at this pixel size even if the text is still too wide.
constexpr int kSmallestFittedTextSize = 8;

// Applies when a model id contains at least one of the markers. They must be lower case, since the
// id is lowered before the comparison.
struct ModelRangeRule {
    QStringList markers;
    ParameterRanges ranges;
};

// The first matching rule wins, so a more specific marker has to stand before a broader one that
// would also match the same id.
const QList<ModelRangeRule>& modelRangeRules() {
    static const ParameterRanges wide{{0, 2}, {0, 1}, {-2, 2}, {-2, 2}};
    static const ParameterRanges unit{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    static const QList<ModelRangeRule> rules{
        {{QStringLiteral("gpt-4"), QStringLiteral("gpt-4o"), QStringLiteral("gpt-3.5")}, wide},
        {{QStringLiteral("claude")}, unit},
        {{QStringLiteral("llama"), QStringLiteral("mistral"), QStringLiteral("mixtral")}, wide},
        {{QStringLiteral("gemini"), QStringLiteral("palm")}, unit},
        {{QStringLiteral("command")}, {{0, 2}, {0, 1}, {0, 1}, {0, 1}}},
    };
    return rules;
}

// The last parameter leaves the switch by break and takes the final return. With no default label,
// a compiler can warn when a new enum value is not handled; the other switches here are built the
// same way.
QString subtitleOfParameter(ModelParameter parameter) {
    switch (parameter) {
        case ModelParameter::temperature:
            return QStringLiteral("Creativity Level");
        case ModelParameter::topP:
            return QStringLiteral("Openness to Ideas");
        case ModelParameter::frequencyPenalty:
            return QStringLiteral("Vocabulary Richness");
        case ModelParameter::presencePenalty:
            break;
    }
    return QStringLiteral("Expression Divergence");
}

// The largest font up to `font`'s size whose `text` fits `width`, as a label that shrinks to fit.
QFont fittedFont(QFont font, const QString& text, double width) {
    // Goes down one pixel at a time: text that is too wide at 14 and 13 but fits at 12 gets 12. A
    // font sized in points reports a pixel size of -1 and is returned unchanged.
    while (font.pixelSize() > kSmallestFittedTextSize &&
           QFontMetricsF(font).horizontalAdvance(text) > width) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

}  // namespace

// The reference points into this object, so it is valid only as long as the ranges are.
// SliderControl takes its range by value for that reason and can outlive the set it came from.
const ParameterRange& ParameterRanges::of(ModelParameter parameter) const {
    switch (parameter) {
        case ModelParameter::temperature:
            return temperature;
        case ModelParameter::topP:
            return topP;
        case ModelParameter::frequencyPenalty:
            return frequencyPenalty;
        case ModelParameter::presencePenalty:
            break;
    }
    return presencePenalty;
}

/// One parameter: title and subtitle with the value badge, the slider, and the range message while the
/// value is invalid.
class ParametersOverlay::SliderControl : public ZunoWidget {
public:
    // Builds the widgets but gives them no value; the caller has to follow up with setValue, which
    // fills the badge and decides whether the message shows.
    SliderControl(ModelParameter parameter, QString title, ParameterRange range,
                  std::function<void(double)> onChanged, QWidget* parent)
        : ZunoWidget(parent), m_parameter(parameter), m_title(std::move(title)), m_range(range) {
        const QString key = keyOf(parameter);
        setObjectName(QStringLiteral("parameterControl_") + key);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);

        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_titleLabel = new QLabel(m_title, this);
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setObjectName(QStringLiteral("parameterTitle_") + key);
        m_subtitleLabel = new QLabel(subtitleOfParameter(parameter), this);
        m_subtitleLabel->setTextFormat(Qt::PlainText);
        m_subtitleLabel->setObjectName(QStringLiteral("parameterSubtitle_") + key);
        texts->addWidget(m_titleLabel);
        texts->addWidget(m_subtitleLabel);
        header->addLayout(texts, 1);
        m_badge = new QLabel(this);
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setObjectName(QStringLiteral("parameterBadge_") + key);
        m_badge->setAlignment(Qt::AlignCenter);
        // The control paints the badge's rounded background itself, beneath this label.
        m_badge->setAutoFillBackground(false);
        header->addWidget(m_badge, 0, Qt::AlignVCenter);
        column->addLayout(header);

        ZunoSlider::Options slider;
        slider.minimum = range.min;
        slider.maximum = range.max;
        slider.divisions = calculateDivisions(range);
        slider.label = m_title;
        // The slider reports straight to the overlay, not to this control. The new value comes
        // back through setValue, which updates the badge and message.
        slider.onChanged = std::move(onChanged);
        m_slider = new ZunoSlider(slider, this);
        m_slider->setObjectName(QStringLiteral("parameterSlider_") + key);
        m_slider->setAccessibleName(m_title);
        column->addWidget(m_slider);

        // The text depends on the range alone, so it is set once and later only shown or hidden.
        m_message = new QLabel(invalidMessage(range), this);
        m_message->setTextFormat(Qt::PlainText);
        m_message->setObjectName(QStringLiteral("parameterInvalid_") + key);
        m_message->setWordWrap(true);
        column->addWidget(m_message);
    }

    ModelParameter parameter() const { return m_parameter; }

    void setValue(double value) {
        m_value = value;
        const bool valid = isParameterValid(value, m_range);
        // A value that is not a number has no place on the track: the thumb rests at the start.
        m_slider->setValue(std::isnan(value) ? m_range.min : value);
        m_slider->setValid(valid);
        // Has to precede applyTheme, which measures this text to size the badge.
        m_badge->setText(badgeText(value, m_range));
        m_message->setVisible(!valid);
        applyTheme();
    }

protected:
    // Also called by setValue, because the badge's colours and size depend on the value as well as
    // on the theme.
    void applyTheme() override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
        const bool valid = isParameterValid(m_value, m_range);
        // Both fonts are stored at full size. fitHeader starts from these each time, so text that
        // once shrank can grow back when there is more room.
        m_titleFont = ZunoContextExtension::font(this, text.titleSmall.withWeight(600));
        m_subtitleFont = ZunoContextExtension::font(this, text.bodySmall);
        setLabelTextColor(m_titleLabel, colors.onSurface);
        setLabelTextColor(m_subtitleLabel, colors.onSurfaceVariant);
        m_badge->setFont(ZunoContextExtension::font(this, text.labelMedium.withWeight(600)));
        // The theme's primary container carries the primary colour itself, so a valid badge is a tint of it.
        setLabelTextColor(m_badge, valid ? colors.primary : colors.onErrorContainer);
        m_badgeFill = valid ? withOpacity(colors.primary, 0.15) : colors.errorContainer;
        const QFontMetricsF badgeMetrics(m_badge->font());
        // Adds 8 pixels of room left and right and 3 above and below. Text measuring 30.2 by 14.5
        // is rounded up to 31 by 15 and gives a badge of 47 by 21.
        m_badge->setFixedSize(int(std::ceil(badgeMetrics.horizontalAdvance(m_badge->text()))) + 16,
                              int(std::ceil(badgeMetrics.height())) + 6);
        m_message->setFont(ZunoContextExtension::font(this, text.labelSmall));
        setLabelTextColor(m_message, colors.error);
        // Needs the badge's new width, so it comes after setFixedSize.
        fitHeader();
        update();
    }

    void resizeEvent(QResizeEvent* event) override {
        ZunoWidget::resizeEvent(event);
        fitHeader();
    }

    void paintEvent(QPaintEvent* event) override {
        ZunoWidget::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_badgeFill);
        const QRectF badge = m_badge->geometry();
        // A radius of half the height makes the ends fully round. The label is a child, so its
        // text is drawn on top of this.
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    }

private:
    // Title and subtitle shrink rather than lose letters when the badge leaves them little room.
    void fitHeader() {
        // The 8 is the header's spacing between texts and badge. A control 280 wide with a 47 wide
        // badge leaves 225 for the title and subtitle.
        const double room = std::max(0, width() - m_badge->width() - 8);
        // Without any room, as before the first layout, the fonts stay as they are instead of
        // dropping to the smallest size.
        if (room <= 0) {
            return;
        }
        m_titleLabel->setFont(fittedFont(m_titleFont, m_titleLabel->text(), room));
        m_subtitleLabel->setFont(fittedFont(m_subtitleFont, m_subtitleLabel->text(), room));
    }

    ModelParameter m_parameter;
    QString m_title;
    ParameterRange m_range;
    // The last value set, kept so that a theme change can work out again whether it is valid.
    double m_value = 0;
    QFont m_titleFont;
    QFont m_subtitleFont;
    QColor m_badgeFill;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    QLabel* m_badge = nullptr;
    ZunoSlider* m_slider = nullptr;
    QLabel* m_message = nullptr;
};

ParametersOverlay::ParametersOverlay(AIModelParameters parameters, ChangeCallback onChanged,
                                     std::optional<OpenRouterModelModel> selectedModel, QWidget* parent)
    : ZunoWidget(parent),
      m_current(std::move(parameters)),
      m_onChanged(std::move(onChanged)),
      m_model(std::move(selectedModel)) {
    setObjectName(QStringLiteral("parametersOverlay"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("parametersScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the controls stretch across the card and
    // only the height scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card's background is painted by the overlay, so the viewport has to let it show through.
    m_scroll->viewport()->setAutoFillBackground(false);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(kControlSpacing);
    m_scroll->setWidget(m_content);
    // After setWidget, which turns the background filling on.
    m_content->setAutoFillBackground(false);
    // The content sits inside the scroll area, so its layout requests are watched here to pass
    // changes in height on to the card.
    m_content->installEventFilter(this);
    outer->addWidget(m_scroll);
    // Comes last because it needs both the content widget and its column.
    rebuildControls();
}

// Takes values from the owner without calling m_onChanged, so an update from outside does not echo
// back. The controls stay in place and only their values change.
void ParametersOverlay::setParameters(const AIModelParameters& parameters) {
    if (parameters == m_current) {
        return;
    }
    m_current = parameters;
    for (SliderControl* control : std::as_const(m_controls)) {
        control->setValue(valueOf(m_current, control->parameter()));
    }
}

// The current values are not adjusted to the new model. A temperature of 1.5 stays 1.5 when a
// "claude" model is chosen; its range is 0 to 1, so the control shows the range message.
void ParametersOverlay::setSelectedModel(const std::optional<OpenRouterModelModel>& model) {
    if (model == m_model) {
        return;
    }
    m_model = model;
    rebuildControls();
}

void ParametersOverlay::rebuildControls() {
    // Deletes the controls at once, and each leaves the column as it goes. This must therefore not
    // run from inside one of their slider callbacks.
    qDeleteAll(m_controls);
    m_controls.clear();
    const ParameterRanges ranges = getParameterRanges(m_model);
    for (const ModelParameter parameter : kPanelParameters) {
        auto* control = new SliderControl(
            parameter, titleOf(parameter), ranges.of(parameter),
            [this, parameter](double value) { updateParameters(parameter, value); }, m_content);
        control->setValue(valueOf(m_current, parameter));
        m_column->addWidget(control);
        m_controls.append(control);
    }
    // The new controls may need a different height, so the surrounding layout is told to ask for
    // sizeHint again.
    updateGeometry();
}

// Receives each slider move. Only the moved parameter is set in the changes, and the result
// becomes the current set.
void ParametersOverlay::updateParameters(ModelParameter parameter, double value) {
    AIModelParameters::Changes changes;
    switch (parameter) {
        case ModelParameter::temperature:
            changes.temperature = value;
            break;
        case ModelParameter::topP:
            changes.topP = value;
            break;
        case ModelParameter::frequencyPenalty:
            changes.frequencyPenalty = value;
            break;
        case ModelParameter::presencePenalty:
            changes.presencePenalty = value;
            break;
    }
    m_current = m_current.copyWith(changes);
    for (SliderControl* control : std::as_const(m_controls)) {
        if (control->parameter() == parameter) {
            control->setValue(value);
        }
    }
    // Called last, when m_current and the control already agree, with the complete set and not
    // just the changed value. An owner that hands the same set back to setParameters is stopped by
    // its equality check.
    if (m_onChanged) {
        m_onChanged(m_current);
    }
}

QString ParametersOverlay::titleOf(ModelParameter parameter) const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    switch (parameter) {
        case ModelParameter::temperature:
            return texts.temperature();
        case ModelParameter::topP:
            return texts.topP();
        case ModelParameter::frequencyPenalty:
            return texts.frequencyPenalty();
        case ModelParameter::presencePenalty:
            break;
    }
    return texts.presencePenalty();
}

// Picks the ranges by searching the lowered id for markers: "Claude-3" becomes "claude-3",
// contains "claude" and gets 0 to 1 throughout. With no model, or an id that matches no rule, the
// default ranges apply.
ParameterRanges ParametersOverlay::getParameterRanges(const std::optional<OpenRouterModelModel>& model) {
    if (!model) {
        return {};
    }
    const QString id = model->id.value_or(QString()).toLower();
    for (const ModelRangeRule& rule : modelRangeRules()) {
        if (std::any_of(rule.markers.begin(), rule.markers.end(),
                        [&id](const QString& marker) { return id.contains(marker); })) {
            return rule.ranges;
        }
    }
    return {};
}

// Keeps the slider's steps fine enough for the range: 0 to 1 in 100 parts and 0 to 2 in 200 both
// give steps of 0.01, while -2 to 2 in 80 gives 0.05.
int ParametersOverlay::calculateDivisions(const ParameterRange& range) {
    if (range.width() <= 1) {
        return 100;
    }
    if (range.width() <= 2) {
        return 200;
    }
    return 80;
}

// Both ends count as valid, so 2 is accepted in a range of 0 to 2.
bool ParametersOverlay::isParameterValid(double value, const ParameterRange& range) {
    return !std::isnan(value) && value >= range.min && value <= range.max;
}

QString ParametersOverlay::badgeText(double value, const ParameterRange& range) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    // Ranges up to 2 wide show two decimals and wider ones show one: 0.5 reads "0.50" in 0 to 1
    // but "0.5" in -2 to 2.
    return QString::number(value, 'f', range.width() <= 2 ? 2 : 1);
}

QString ParametersOverlay::invalidMessage(const ParameterRange& range) {
    // For -2 to 2 this reads "Value must be between -2.0 and 2.0".
    return QStringLiteral("Value must be between ") + QString::number(range.min, 'f', 1) +
           QStringLiteral(" and ") + QString::number(range.max, 'f', 1);
}

AIModelParameters ParametersOverlay::clampedToRanges(const AIModelParameters& parameters,
                                                     const ParameterRanges& ranges) {
    const auto clampInto = [](double value, const ParameterRange& range) {
        // In a range of 0 to 1, 1.5 becomes 1 and -0.3 becomes 0. NaN is passed through, so the
        // result can still hold a value that isParameterValid rejects.
        return std::isnan(value) ? value : std::clamp(value, range.min, range.max);
    };
    AIModelParameters::Changes changes;
    changes.temperature = clampInto(parameters.temperature, ranges.temperature);
    changes.topP = clampInto(parameters.topP, ranges.topP);
    changes.frequencyPenalty = clampInto(parameters.frequencyPenalty, ranges.frequencyPenalty);
    changes.presencePenalty = clampInto(parameters.presencePenalty, ranges.presencePenalty);
    return parameters.copyWith(changes);
}

// The reading counterpart of the switch in updateParameters; a new parameter has to be added to
// both.
double ParametersOverlay::valueOf(const AIModelParameters& parameters, ModelParameter parameter) {
    switch (parameter) {
        case ModelParameter::temperature:
            return parameters.temperature;
        case ModelParameter::topP:
            return parameters.topP;
        case ModelParameter::frequencyPenalty:
            return parameters.frequencyPenalty;
        case ModelParameter::presencePenalty:
            break;
    }
    return parameters.presencePenalty;
}

// These keys end the object names of a control and its parts, as in "parameterSlider_topP". They
// are independent of the translated titles, so names stay the same in every language.
QString ParametersOverlay::keyOf(ModelParameter parameter) {
    switch (parameter) {
        case ModelParameter::temperature:
            return QStringLiteral("temperature");
        case ModelParameter::topP:
            return QStringLiteral("topP");
        case ModelParameter::frequencyPenalty:
            return QStringLiteral("frequencyPenalty");
        case ModelParameter::presencePenalty:
            break;
    }
    return QStringLiteral("presencePenalty");
}

QSize ParametersOverlay::sizeHint() const {
    // Applies pending layout changes first, so that a message just shown or hidden is counted in
    // the height.
    m_column->activate();
    // Follows the content up to kMaxHeight; anything taller is reached by scrolling.
    return {kWidth, std::min(kMaxHeight, m_content->sizeHint().height())};
}

bool ParametersOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A range message that comes or goes changes the content's height, and so the card's.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    // The event is only observed above and still goes through the base class's handling.
    return ZunoWidget::eventFilter(watched, event);
}

// The card is drawn in paintEvent, so a repaint is enough here; the controls restyle themselves in
// their own applyTheme.
void ParametersOverlay::applyTheme() {
    update();
}

void ParametersOverlay::paintEvent(QPaintEvent*) {
    AnchoredPortal::paintCard(this, kRadius);
}
