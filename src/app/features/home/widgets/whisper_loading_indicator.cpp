/*
 * Stacks a spinner, a text, a progress line and a Cancel row in a column and paints a dark rounded
 * card behind them. The progress line and the Cancel row start hidden; setProgress and
 * clearProgress show and hide them together, and the layout resizes the card to match. The card's
 * painting, font and button style are static functions that take the widget to read the theme
 * from, so other widgets can take on the same look.
 */
#include "features/home/widgets/whisper_loading_indicator.h"

#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The card is drawn the same over any theme: it sits over the side panel while the model loads.
const QColor kOuterFill = QColor::fromRgbF(0, 0, 0, 0.3f);
const QColor kInnerFill = QColor::fromRgbF(0, 0, 0, 0.6f);
const QColor kBorder = QColor::fromRgbF(1, 1, 1, 0.2f);
constexpr double kBorderWidth = 0.5;
const QColor kContent = Qt::white;
constexpr QMargins kLoadingCardPadding{24, 20, 24, 20};
constexpr double kTextSize = 14;
constexpr int kTextWeight = 500;

}  // namespace

WhisperLoadingIndicator::WhisperLoadingIndicator(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("whisperLoadingIndicator"));
    // The card has rounded corners, and the area outside them is left unpainted so that what lies
    // behind stays visible there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kLoadingCardPadding);
    column->setSpacing(0);
    // The widget is exactly as large as its content wants, wherever it is placed.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* spinnerBox = new QWidget(this);
    spinnerBox->setObjectName(QStringLiteral("whisperLoadingSpinnerBox"));
    spinnerBox->setFixedSize(kSpinnerBox, kSpinnerBox);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ZunoLoading(kSpinnerRadius, spinnerBox);
    m_spinner->setObjectName(QStringLiteral("whisperLoadingSpinner"));
    m_spinner->setColor(kContent);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(spinnerBox, 0, Qt::AlignHCenter);
    column->addSpacing(kGap);

    m_text = new QLabel(QString::fromLatin1(kText), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("whisperLoadingText"));
    m_text->setAlignment(Qt::AlignCenter);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    m_progress = new QLabel(this);
    m_progress->setTextFormat(Qt::PlainText);
    m_progress->setObjectName(QStringLiteral("whisperLoadingProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    // The button's row keeps its gap above it, so a card without it is no taller.
    m_cancelRow = new QWidget(this);
    auto* cancelLayout = new QVBoxLayout(m_cancelRow);
    cancelLayout->setContentsMargins(0, kGap, 0, 0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_cancelRow);
    m_cancel->setObjectName(QStringLiteral("whisperLoadingCancelButton"));
    // A press is only passed on as a signal. The card itself changes nothing, and the button stays
    // until clearProgress hides it.
    connect(m_cancel, &QPushButton::clicked, this, &WhisperLoadingIndicator::cancelRequested);
    cancelLayout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_cancelRow->hide();
    column->addWidget(m_cancelRow, 0, Qt::AlignHCenter);
    // Comes last because applyTheme needs both labels and the button to exist.
    applyTheme();
}

QFont WhisperLoadingIndicator::textFont(const QWidget* themed) {
    // The theme's body face at the card's own size and weight.
    const ZunoTextStyle style = ZunoContextExtension::textTheme(themed)
                                    .bodySmall.withSize(kTextSize)
                                    .withWeight(kTextWeight)
                                    .withColor(kContent);
    return ZunoContextExtension::font(themed, style);
}

void WhisperLoadingIndicator::setProgress(qint64 received, qint64 total) {
    // Megabytes are decimal here and shown with one digit after the point: 1,500,000 of 75,000,000
    // bytes reads "1.5 of 75.0 MB".
    constexpr double kMegabyte = 1'000'000;
    m_progress->setText(QStringLiteral("%1 of %2 MB")
                            .arg(QString::number(double(received) / kMegabyte, 'f', 1),
                                 QString::number(double(total) / kMegabyte, 'f', 1)));
    m_progress->show();
    m_cancelRow->show();
}

void WhisperLoadingIndicator::clearProgress() {
    m_progress->hide();
    m_cancelRow->hide();
}

void WhisperLoadingIndicator::styleOutlinedButton(QPushButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(kButtonHeight);
    button->setFont(textFont(button));
    // The radius is half the fixed height, 18 of 36 px, which rounds the button's ends into half
    // circles.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid "
                       "rgba(255, 255, 255, 0.6); border-radius: %1px; padding: 0 16px; }"
                       "QPushButton:hover { background: rgba(255, 255, 255, 0.12); }")
            .arg(kButtonHeight / 2));
}

void WhisperLoadingIndicator::applyTheme() {
    for (QLabel* label : {m_text, m_progress}) {
        label->setFont(textFont(this));
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kContent.name()));
    }
    styleOutlinedButton(m_cancel);
    update();
}

void WhisperLoadingIndicator::paintCard(QPainter& painter, const QRectF& box, const QWidget* context) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor ground = ZunoContextExtension::scaffoldBackgroundColor(context);
    // Full opacity is forced even if the theme's colour is translucent, so the dark layers darken
    // this ground and not the page behind. The fills of 0.3 and 0.6 leave 0.7 * 0.4 = 0.28 of its
    // brightness.
    ground.setAlpha(255);
    painter.setBrush(ground);
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.setBrush(kOuterFill);
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    // The pen is centred on the outline, so moving it in by half its width, 0.25 px, keeps the
    // whole border inside the box. The radius shrinks by the same amount, to 15.75, so that the
    // inner and outer corners stay concentric.
    const double inset = kBorderWidth / 2;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(kBorder, kBorderWidth));
    painter.setBrush(kInnerFill);
    painter.drawRoundedRect(inner, kCornerRadius - inset, kCornerRadius - inset);
}

void WhisperLoadingIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), this);
}
