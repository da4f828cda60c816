/*
 * Shows why the keyring refused, with advice for that kind of refusal and a button to try again.
 * The page does not retry by itself: requestRetry() puts the button into its loading state and
 * emits retryRequested(), and a later render() with the next error makes the button usable again.
 * The last error is kept in m_error, from which applyTheme() rewrites all texts and colours, so a
 * new error and a new theme take the same path.
 */
#include "start/keyring_page.h"

#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_scaffold.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kKeyringPageColumnWidth = 520;
constexpr int kKeyringPageMargin = 24;
constexpr int kKeyringPageButtonWidth = 240;

QLabel* newKeyringPageLabel(const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel's default format guesses whether a text is markup; plain text shows the keyring's own
    // message literally, even if it contains tags.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void styleKeyringPageLabel(QLabel* label, const ZunoTextStyle& style, const QColor& color) {
    label->setFont(ZunoContextExtension::font(label, style));
    // HexArgb keeps the colour's alpha, as in #80ff0000 for a half-transparent red; the default
    // name() would drop it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

}  // namespace

KeyringPage::KeyringPage(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("keyringPage"));
    // A short window scrolls the texts rather than cutting them.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // Kept as a member because resizeEvent() rewrites its margins. The equal stretches above and
    // below the column centre it vertically when the window is taller than the texts.
    m_centring = new QVBoxLayout(content);
    auto* column = new QWidget(content);
    m_centring->addStretch(1);
    m_centring->addWidget(column);
    m_centring->addStretch(1);
    // QScrollArea needs the content's layout to be in place before setWidget(), otherwise the
    // content would not become visible.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);

    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    ZunoSVGIcon::Options icon;
    icon.size = 48;
    icon.glyph = ZunoGlyph::info;
    m_icon = new ZunoSVGIcon(icon, column);
    rows->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = newKeyringPageLabel("keyringTitle", column);
    rows->addWidget(m_title);
    m_explanation = newKeyringPageLabel("keyringExplanation", column);
    rows->addWidget(m_explanation);
    m_advice = newKeyringPageLabel("keyringAdvice", column);
    rows->addWidget(m_advice);
    m_detail = newKeyringPageLabel("keyringDetail", column);
    // Lets the user select the keyring's message with the mouse and copy it.
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(m_detail);
    rows->addSpacing(8);
    ZunoButton::Options tryAgain;
    tryAgain.style = ZunoButtonStyle::outlined;
    tryAgain.width = kKeyringPageButtonWidth;
    tryAgain.onPressed = [this] { requestRetry(); };
    m_tryAgain = new ZunoButton(tryAgain, column);
    m_tryAgain->setObjectName(QStringLiteral("keyringTryAgain"));
    rows->addWidget(m_tryAgain, 0, Qt::AlignHCenter);

    ZunoScaffold::Options frame;
    frame.body = scroll;
    auto* scaffold = new ZunoScaffold(frame, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // Comes last because it writes to the icon, the labels and the button, which must all exist by
    // now. Until render() is called the texts follow the default m_error.
    applyTheme();
}

void KeyringPage::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The column is centred by its margins rather than by an alignment: the layout then measures the
    // word-wrapped texts at the width they are shown in.
    const int side = qMax(kKeyringPageMargin, (width() - kKeyringPageColumnWidth) / 2);
    // A page 1000 wide gives (1000 - 520) / 2 = 240 on each side and leaves 520 for the column. At
    // 500 the formula gives -10, so the minimum of 24 applies and the column shrinks to 452.
    m_centring->setContentsMargins(side, kKeyringPageMargin, side, kKeyringPageMargin);
}

// Also ends the waiting state that requestRetry() began, so it has to be called after each failed
// retry, even when the error is the same as before.
void KeyringPage::render(const SecureStoreError& error) {
    m_error = error;
    m_tryAgain->setLoading(false);
    m_tryAgain->setButtonEnabled(true);
    applyTheme();
}

void KeyringPage::requestRetry() {
    // The button changes before the signal goes out: a directly connected slot may call render()
    // at once, and its re-enabling would be undone if these lines ran afterwards. Disabling also
    // keeps a second press from asking twice.
    m_tryAgain->setLoading(true);
    m_tryAgain->setButtonEnabled(false);
    Q_EMIT retryRequested();
}

void KeyringPage::applyTheme() {
    const AppLocalizations& texts = kitTexts(this);
    using Kind = SecureStoreError::Kind;
    // Only the title and the advice depend on the kind of error; the explanation below is the same
    // for all four.
    switch (m_error.kind) {
        case Kind::unavailable:
            m_title->setText(texts.keyringUnavailableTitle());
            m_advice->setText(texts.keyringUnavailableAdvice());
            break;
        case Kind::locked:
            m_title->setText(texts.keyringLockedTitle());
            m_advice->setText(texts.keyringLockedAdvice());
            break;
        case Kind::denied:
            m_title->setText(texts.keyringDeniedTitle());
            m_advice->setText(texts.keyringDeniedAdvice());
            break;
        case Kind::failed:
            m_title->setText(texts.keyringFailedTitle());
            m_advice->setText(texts.keyringFailedAdvice());
            break;
    }
    m_explanation->setText(texts.keyringExplanation());
    m_detail->setText(texts.keyringSaid(m_error.message));
    // The row is hidden when the keyring gave no message, as its text would then have nothing to
    // quote.
    m_detail->setVisible(!m_error.message.isEmpty());
    m_tryAgain->setText(texts.tryAgainButton());

    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& textTheme = ZunoContextExtension::textTheme(this);
    m_icon->setColor(scheme.onTertiary);
    styleKeyringPageLabel(m_title, textTheme.headlineSmall, scheme.onPrimary);
    styleKeyringPageLabel(m_explanation, textTheme.bodyMedium, scheme.onSurface);
    styleKeyringPageLabel(m_advice, textTheme.bodyLarge, scheme.onPrimary);
    styleKeyringPageLabel(m_detail, textTheme.labelMedium, scheme.surfaceTint);
    update();
}
