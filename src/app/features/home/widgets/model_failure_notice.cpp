/*
 * Lays out a centred message above a retry and a dismiss button and paints a dark card behind
 * them. The buttons only run the callbacks given to the constructor; hiding or deleting the card
 * is left to those callbacks. Fonts, colours and the card painting come from
 * WhisperLoadingIndicator, so a change there alters this card too.
 */
#include "features/home/widgets/model_failure_notice.h"

#include "features/home/widgets/whisper_loading_indicator.h"
#include "shared/widgets/zuno_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QMargins kPadding{24, 20, 24, 20};
constexpr int kGap = 16;

}  // namespace

ModelFailureNotice::ModelFailureNotice(const QString& message, std::function<void()> onRetry,
                                       std::function<void()> onDismiss, QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("modelFailureNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding);
    column->setSpacing(kGap);
    // The layout sets the widget's size to its size hint, so the card follows its content and a
    // resize from outside does not last.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_text = new QLabel(message, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("modelFailureText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFixedWidth(kTextWidth);
    column->addWidget(m_text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kGap / 2);
    // The card is dark over either theme, so its buttons keep light colours of their own.
    ZunoButton::Options retry;
    retry.text = QStringLiteral("Try again");
    retry.height = WhisperLoadingIndicator::kButtonHeight;
    retry.color = Qt::white;
    retry.onPressed = std::move(onRetry);
    m_retry = new ZunoButton(retry, this);
    m_retry->setObjectName(QStringLiteral("modelRetryButton"));
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    m_dismiss->setObjectName(QStringLiteral("modelDismissButton"));
    // Must hold a function: calling an empty std::function throws. With this as context, the
    // connection ends when the card is destroyed.
    connect(m_dismiss, &QPushButton::clicked, this, std::move(onDismiss));
    buttons->addStretch();
    buttons->addWidget(m_retry);
    buttons->addWidget(m_dismiss);
    buttons->addStretch();
    column->addLayout(buttons);
    // Gives the label its font and height before the card is first measured; a virtual call made
    // here runs this class's own version.
    applyTheme();
}

void ModelFailureNotice::applyTheme() {
    const QFont font = WhisperLoadingIndicator::textFont(this);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    WhisperLoadingIndicator::styleOutlinedButton(m_dismiss);
    // A wrapped label asks for the height of its fixed width only once it knows its font.
    m_text->setFixedHeight(m_text->heightForWidth(kTextWidth));
    update();
}

void ModelFailureNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    WhisperLoadingIndicator::paintCard(painter, QRectF(rect()), this);
}
