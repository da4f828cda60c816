/*
 * Shows a score, a verdict and an explanation as three stacked labels in a tinted, rounded box.
 * setResult stores the result before it restyles, because applyTheme and paintEvent both take
 * their colour from color(), which reads the stored score. The labels are coloured in applyTheme
 * and the box itself is painted in paintEvent, so a new score needs both.
 */
#include "features/home/widgets/text_enhancement/humanization_result_box.h"

#include "shared/utils/color_contrast.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_modal_dialog.h"
#include "start/theme/color_opacity.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kResultBoxPadding = 12;
constexpr double kResultBoxRadius = 12;
constexpr int kLikelyAiBelow = 50;
constexpr int kMixedBelow = 80;
const QColor kVerdictGreen = QColor::fromRgba(0xFF4CAF50);
// The least contrast of a text with its ground (the accessibility threshold for body text).
constexpr double kReadableContrast = 4.5;

}  // namespace

HumanizationResultBox::HumanizationResultBox(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("humanizationResultBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kResultBoxPadding, kResultBoxPadding, kResultBoxPadding, kResultBoxPadding);
    column->setSpacing(4);
    const auto centred = [this, column](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        // Plain text keeps any markup in the model's explanation from being rendered.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
        return label;
    };
    m_score = centred("humanScore");
    m_verdict = centred("humanVerdict");
    m_explanation = centred("humanExplanation");
    m_explanation->setWordWrap(true);
    applyTheme();
}

QColor HumanizationResultBox::verdictColor(int score) {
    const ColorsExtension colors = ColorsExtension::standard();
    // A bound belongs to the band above it: 49 is red, 50 and 79 are orange, 80 is green.
    if (score < kLikelyAiBelow) {
        return colors.red;
    }
    return score < kMixedBelow ? colors.orange : kVerdictGreen;
}

void HumanizationResultBox::setResult(const HumanizationResult& result) {
    m_result = result;
    m_score->setText(QString::number(result.score) + QStringLiteral("% Human"));
    // The wording follows the result's own flag and not the score, so it does not depend on the
    // colour bands.
    m_verdict->setText(result.isLikelyAI ? QStringLiteral("Likely AI-Generated")
                                         : QStringLiteral("Likely Human-Written"));
    m_explanation->setText(result.explanation);
    // A hidden label takes no room in the layout, so an empty explanation leaves no gap under the
    // verdict.
    m_explanation->setVisible(!result.explanation.isEmpty());
    applyTheme();
}

void HumanizationResultBox::applyTheme() {
    // The explanation is the last label made; while it is null the labels are not all there, and
    // the constructor's closing call does the styling.
    if (m_explanation == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QFont scoreFont = ZunoContextExtension::font(this, theme.textTheme.headlineSmall);
    scoreFont.setWeight(QFont::Bold);
    m_score->setFont(scoreFont);
    QFont verdictFont = ZunoContextExtension::font(this, theme.textTheme.bodyLarge);
    verdictFont.setWeight(QFont::DemiBold);
    m_verdict->setFont(verdictFont);
    m_explanation->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyMedium));
    // The verdict's colour tints the box; its texts take the nearest shade of it that reads on the tint
    // over the dialog's card.
    QColor cardTint = theme.colorScheme.surfaceTint;
    cardTint.setAlphaF(ZunoModalDialog::kSurfaceTintOpacity);
    const QColor card = ColorContrast::blended(theme.dialogBackgroundColor, cardTint);
    // This is the colour behind the texts: the tinted card with the verdict's colour over it at
    // 0.12. paintEvent fills with the same 0.12, so the two must change together or the contrast
    // is measured against the wrong ground.
    const QColor ground = ColorContrast::blended(card, withOpacity(color(), 0.12));
    const QColor ink = ColorContrast::readableOn(color(), ground, kReadableContrast);
    setLabelTextColor(m_score, ink);
    setLabelTextColor(m_verdict, ink);
    // The explanation keeps the theme's ordinary text colour; the ink is for the score and the
    // verdict.
    setLabelTextColor(m_explanation, theme.colorScheme.onSurface);
    update();
}

void HumanizationResultBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(), 1));
    painter.setBrush(withOpacity(color(), 0.12));
    // The half-pixel inset puts the one-pixel border wholly inside the widget, where it is not
    // clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kResultBoxRadius,
                            kResultBoxRadius);
}
