/*
 * Builds and paints the card that explains a special answer mode. textsOfMode picks the wording
 * once, in the constructor, which lays out the labels and leaves their fonts and colours to
 * applyTheme. The panel widget draws nothing itself: paintEvent paints its tint on the dialog
 * behind it, and applyTheme works out the same tint as an opaque colour to choose readable text
 * for it. Both actions end the dialog through finish, each with its own id.
 */
#include "features/home/widgets/comparison_mode_info_dialog.h"

#include "shared/utils/color_contrast.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An upper limit, not a fixed width: the card may be narrower, and its labels then wrap.
constexpr int kModeInfoCardWidth = 400;
constexpr double kModeInfoCardRadius = 20;
// Shared by applyTheme, which measures text contrast against the tinted panel, and paintEvent,
// which draws it. Both must use the same value, or the contrast is measured on a colour that is
// not on screen.
constexpr double kPanelTint = 0.3;
// Every text of the card reads at 4.5:1 on what it is drawn on, also where its small type's edges blur.
constexpr double kReadableContrast = 5.5;

struct ModeTexts {
    QString title;
    QString description;
    // Each step carries its own number in its text and the dialog only joins them with line
    // breaks, so adding or moving a step means renumbering the others by hand.
    QStringList steps;
    QString exit;
};

ModeTexts textsOfMode(ComparisonMode mode) {
    switch (mode) {
        case ComparisonMode::battle:
            return {QStringLiteral("⚔️ Battle Mode"),
                    QStringLiteral(
                        "In Battle Mode, two random AI models from your favorites will respond to the same "
                        "prompt anonymously. You can vote on which response you prefer, then see which "
                        "models provided each answer."),
                    {QStringLiteral("1. Send your message"),
                     QStringLiteral("2. Two random AI models will respond"),
                     QStringLiteral("3. Vote for the better response"),
                     QStringLiteral("4. Model identities revealed after voting")},
                    QStringLiteral("Disable Battle Mode")};
        case ComparisonMode::sideBySide:
            return {QStringLiteral("⚖️ Side by Side Mode"),
                    QStringLiteral(
                        "In Side by Side Mode, you manually selected two AI models to respond to the same "
                        "prompt. Compare their responses to see which model performs better for your "
                        "specific needs."),
                    {QStringLiteral("1. You selected your preferred models"),
                     QStringLiteral("2. Send your message to both models"),
                     QStringLiteral("3. Compare responses side by side"),
                     QStringLiteral("4. See which model works better for you")},
                    QStringLiteral("Exit Side by Side")};
        // Leaves the switch for the texts below it, so the function returns a value on every path.
        // There is no default: a mode added to the enum would also get the Deep Research texts
        // until it has a case of its own.
        case ComparisonMode::deepResearch:
            break;
    }
    return {
        QStringLiteral("🔬 Deep Research Mode"),
        QStringLiteral(
            "In Deep Research Mode, the AI performs comprehensive web research to provide in-depth, "
            "well-sourced answers to your questions. It evaluates confidence levels and gathers "
            "information from multiple sources."),
        {QStringLiteral("1. AI analyzes your question"), QStringLiteral("2. Searches multiple web sources"),
         QStringLiteral("3. Evaluates information confidence"),
         QStringLiteral("4. Provides comprehensive, sourced answer")},
        QStringLiteral("Disable Deep Research")};
}

/// A text action of the information dialog, acting on a click.
class ModeInfoAction : public QLabel {
public:
    ModeInfoAction(const QString& text, std::function<void()> onPressed, QWidget* parent)
        : QLabel(text, parent), m_onPressed(std::move(onPressed)) {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        // The padding belongs to the label's rect, so it widens the area that takes a click as
        // well as the gap around the text.
        setContentsMargins(12, 8, 12, 8);
    }

protected:
    // Acts when the left button is released, and only if the pointer is still inside, so dragging
    // off the label before letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            HapticUtils::lightFeedback();
            m_onPressed();
        }
    }

private:
    std::function<void()> m_onPressed;
};

}  // namespace

ComparisonModeInfoDialog::ComparisonModeInfoDialog(ComparisonMode mode, QWidget* parent)
    : ZunoModalDialog(parent) {
    const ModeTexts texts = textsOfMode(mode);
    setObjectName(QStringLiteral("modeInfoDialog"));
    setWindowTitle(texts.title);
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("modeInfoCard"));
    m_card->setMaximumWidth(kModeInfoCardWidth);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    auto* column = new QVBoxLayout(m_card);
    // The bottom margin is smaller because the actions bring 8 of their own: 12 + 8 leaves 20
    // below their text.
    column->setContentsMargins(24, 24, 24, 12);
    column->setSpacing(12);

    m_title = new QLabel(texts.title, m_card);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("modeInfoTitle"));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_description = new QLabel(texts.description, m_card);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("modeInfoDescription"));
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    m_panel = new QWidget(m_card);
    m_panel->setObjectName(QStringLiteral("modeInfoPanel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(6);
    m_howItWorks = new QLabel(QStringLiteral("How it works:"), m_panel);
    m_howItWorks->setTextFormat(Qt::PlainText);
    m_howItWorks->setObjectName(QStringLiteral("modeInfoHowItWorks"));
    panel->addWidget(m_howItWorks);
    // One label holds all the steps; plain text keeps the line breaks between them, and a long
    // step wraps before the next one starts.
    m_steps = new QLabel(texts.steps.join(u'\n'), m_panel);
    m_steps->setTextFormat(Qt::PlainText);
    m_steps->setObjectName(QStringLiteral("modeInfoSteps"));
    m_steps->setWordWrap(true);
    panel->addWidget(m_steps);
    column->addWidget(m_panel);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_exit = new ModeInfoAction(
        texts.exit, [this] { finish(QString::fromLatin1(kExitAction)); }, m_card);
    m_exit->setObjectName(QStringLiteral("modeInfoExit"));
    actions->addWidget(m_exit);
    m_gotIt = new ModeInfoAction(
        QStringLiteral("Got it"), [this] { finish(QString::fromLatin1(kGotItAction)); }, m_card);
    m_gotIt->setObjectName(QStringLiteral("modeInfoGotIt"));
    actions->addWidget(m_gotIt);
    column->addLayout(actions);
}

void ComparisonModeInfoDialog::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, text.titleMedium.withWeight(600)));
    setLabelTextColor(m_title, colors.onSurface);
    m_description->setFont(ZunoContextExtension::font(this, text.bodyMedium));
    setLabelTextColor(m_description, colors.onSurface);
    const QColor card = cardColor();
    // Text contrast needs an opaque background, so the translucent tint is first blended onto the
    // card. The panel's labels are measured against this colour, the actions against the plain
    // card they stand on.
    const QColor panel = ColorContrast::blended(card, withOpacity(colors.primaryContainer, kPanelTint));
    m_howItWorks->setFont(ZunoContextExtension::font(this, text.bodyMedium.withWeight(600)));
    setLabelTextColor(m_howItWorks, ColorContrast::readableOn(colors.primary, panel, kReadableContrast));
    m_steps->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_steps, ColorContrast::readableOn(colors.onSurface, panel, kReadableContrast));
    const QFont action = ZunoContextExtension::font(this, text.labelLarge.withWeight(600));
    m_exit->setFont(action);
    setLabelTextColor(m_exit, ColorContrast::readableOn(colors.error, card, kReadableContrast));
    m_gotIt->setFont(action);
    setLabelTextColor(m_gotIt, ColorContrast::readableOn(colors.primary, card, kReadableContrast));
    ZunoModalDialog::applyTheme();
}

void ComparisonModeInfoDialog::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the panel lands on top of it. The labels are child
    // widgets, which Qt paints after their parent, so they stay above the tint.
    ZunoModalDialog::paintEvent(event);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(colors.primary, 0.5), 1));
    painter.setBrush(withOpacity(colors.primaryContainer, kPanelTint));
    // The panel's own position is relative to the card, its parent, while the painter works in the
    // dialog's coordinates.
    const QRectF panel(m_panel->mapTo(this, QPoint(0, 0)), m_panel->size());
    // Half a pixel of inset keeps the 1-wide outline inside the panel: for a panel from x = 50 to
    // 350 the line runs along 50.5 and 349.5, covering 50 to 51 and 349 to 350.
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

double ComparisonModeInfoDialog::cardRadius() const {
    return kModeInfoCardRadius;
}
