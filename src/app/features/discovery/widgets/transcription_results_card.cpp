/*
 * Shows one step of an audio transcription at a time in a card that is built once and then updated
 * in place. The constructor creates four views under the title, all hidden, and styles them. From
 * then on render takes a state, lets viewFor choose the view, refreshes the texts and buttons of
 * all four, hidden ones included, and ends with applyTheme. Two values pass between these steps:
 * m_transcript, which the copy buttons send, and the "placeholder" property on the live text,
 * which render writes and applyTheme reads. The buttons do no work themselves but emit signals for
 * the card's owner to act on.
 */
#include "features/discovery/widgets/transcription_results_card.h"

#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Keeps the live box from shrinking to a single line while little or no text has arrived.
constexpr int kLiveBoxMinHeight = 60;
constexpr double kSpinnerSize = 10;

// Returns the view and hands its layout back through `column`, so a builder can fill the layout
// and return the widget. The margins are zero because the view sits inside the card's own column
// and would otherwise be indented against the title.
QWidget* plainColumn(QWidget* parent, QVBoxLayout*& column) {
    auto* view = new QWidget(parent);
    column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return view;
}

QLabel* selectableText(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Spoken or transcribed text may contain characters that look like markup; as plain text it is
    // shown literally instead of being detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A framed box with a small label above its text.
QWidget* framedBox(const char* name, const QString& caption, QLabel*& captionLabel, QLabel* text,
                   QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Lets the style sheet from boxStyle paint the background and border of this plain widget.
    box->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    // Passed back by reference because applyTheme has to restyle the caption later.
    captionLabel = new QLabel(caption, box);
    captionLabel->setTextFormat(Qt::PlainText);
    column->addWidget(captionLabel);
    // The text label arrives with the view as its parent and moves into the box here. applyTheme
    // finds the transcript box through this label's parentWidget(), so the label must stay a
    // direct child of the box.
    text->setParent(box);
    column->addWidget(text);
    return box;
}

// The rule selects by object name, so the border and fill stay on the box and don't spread to the
// labels inside it. `name` must therefore equal the name given to framedBox. HexArgb keeps the
// transparency in the text: black with alpha 51 becomes #33000000, where the plain form would drop
// the alpha.
QString boxStyle(const char* name, QColor fill, QColor border) {
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
        .arg(QString::fromLatin1(name), fill.name(QColor::HexArgb), border.name(QColor::HexArgb));
}

}  // namespace

TranscriptionResultsCard::TranscriptionResultsCard(QWidget* parent) : TranscriptionCardFrame(parent) {
    setObjectName(QStringLiteral("resultsCard"));
    m_title = new QLabel(QStringLiteral("Transcription"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("resultsTitle"));
    column()->addWidget(m_title);
    m_live = buildLiveView();
    m_transcribing = buildTranscribingView();
    m_success = buildSuccessView();
    m_error = buildErrorView();
    // The views share the column, but a hidden widget takes no room in it, so the card has the
    // height of its title and the one view shown. Until the first render that is the title alone,
    // which matches m_view starting as none.
    for (QWidget* view : {m_live, m_transcribing, m_success, m_error}) {
        column()->addWidget(view);
        view->setVisible(false);
    }
    // Has to come after the four builders, since it dereferences the labels, icons and boxes they
    // create.
    applyTheme();
}

// Makes a full-width button that emits `signal` when pressed. The signal is passed as a member
// pointer without parameters, so this suits the plain requests; the two copy buttons carry the
// transcript and are set up by hand in buildSuccessView.
ZunoButton* TranscriptionResultsCard::viewButton(const char* name, const QString& text, ZunoGlyph icon,
                                                 void (TranscriptionResultsCard::*signal)(),
                                                 QWidget* parent) {
    ZunoButton::Options options;
    options.text = text;
    options.icon = icon;
    options.height = kButtonHeight;
    // Q_EMIT expands to nothing, so this is an ordinary call through the member pointer on this
    // card.
    options.onPressed = [this, signal] { Q_EMIT(this->*signal)(); };
    auto* button = new ZunoButton(options, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Spinner and heading share a row above the framed live text. The box and its caption are kept in
// members for applyTheme, and render fills in the text.
QWidget* TranscriptionResultsCard::buildLiveView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = plainColumn(this, column);
    view->setObjectName(QStringLiteral("liveView"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_liveSpinner = new ZunoLoading(kSpinnerSize, view);
    heading->addWidget(m_liveSpinner);
    m_liveHeading = new QLabel(QStringLiteral("Listening live..."), view);
    m_liveHeading->setTextFormat(Qt::PlainText);
    m_liveHeading->setObjectName(QStringLiteral("liveHeading"));
    // The stretch gives the heading the spare width, which keeps the spinner at the left edge.
    heading->addWidget(m_liveHeading, 1);
    column->addLayout(heading);
    m_liveText = selectableText("liveText", view);
    m_liveBox = framedBox("liveBox", QStringLiteral("Live Transcription:"), m_liveLabel, m_liveText, view);
    m_liveBox->setMinimumHeight(kLiveBoxMinHeight);
    column->addWidget(m_liveBox);
    return view;
}

// Both labels start empty. render writes them from the retry count and hides the attempt line
// while that count is 0.
QWidget* TranscriptionResultsCard::buildTranscribingView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = plainColumn(this, column);
    view->setObjectName(QStringLiteral("transcribingView"));
    column->setAlignment(Qt::AlignHCenter);
    column->addWidget(new ZunoLoading(std::nullopt, view), 0, Qt::AlignHCenter);
    m_transcribingText = new QLabel(view);
    m_transcribingText->setTextFormat(Qt::PlainText);
    m_transcribingText->setObjectName(QStringLiteral("transcribingText"));
    m_transcribingText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_transcribingText);
    m_attempt = new QLabel(view);
    m_attempt->setTextFormat(Qt::PlainText);
    m_attempt->setObjectName(QStringLiteral("transcribingAttempt"));
    m_attempt->setAlignment(Qt::AlignCenter);
    column->addWidget(m_attempt);
    return view;
}

// Stacks the heading, the framed transcript, a row with the two copy buttons and the button for a
// new recording. The transcript label stays empty until render fills it.
QWidget* TranscriptionResultsCard::buildSuccessView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = plainColumn(this, column);
    view->setObjectName(QStringLiteral("successView"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_successIcon = ZunoSVGIcon::passive(ZunoGlyph::success, 22, view);
    heading->addWidget(m_successIcon);
    m_successTitle = new QLabel(QStringLiteral("Transcription completed"), view);
    m_successTitle->setTextFormat(Qt::PlainText);
    m_successTitle->setObjectName(QStringLiteral("successTitle"));
    heading->addWidget(m_successTitle, 1);
    column->addLayout(heading);
    m_transcriptText = selectableText("transcriptText", view);
    column->addWidget(framedBox("transcriptBox", QStringLiteral("Transcribed Text:"), m_transcriptLabel,
                                m_transcriptText, view));
    auto* copies = new QHBoxLayout;
    copies->setSpacing(10);
    ZunoButton::Options copy;
    copy.text = QStringLiteral("Copy Text");
    copy.icon = ZunoGlyph::copy;
    copy.height = kButtonHeight;
    // Half the width is narrow on a mobile-sized window: these two keep their captions whole with less room
    // around them.
    copy.padding = QMargins(8, 0, 8, 0);
    copy.iconSize = 20;
    // Reads m_transcript when pressed, not when built, so the button sends the text of the latest
    // render.
    copy.onPressed = [this] { Q_EMIT copyRequested(m_transcript); };
    auto* copyButton = new ZunoButton(copy, view);
    copyButton->setObjectName(QStringLiteral("copyTextButton"));
    // Starts from the first button's options to share its height, padding and icon size. Caption,
    // icon and onPressed must all be replaced; a handler left over from the copy would emit
    // copyRequested from this button too.
    ZunoButton::Options chat = copy;
    chat.text = QStringLiteral("Copy & Go to Chat");
    chat.icon = ZunoGlyph::chat;
    chat.onPressed = [this] { Q_EMIT copyToChatRequested(m_transcript); };
    auto* chatButton = new ZunoButton(chat, view);
    chatButton->setObjectName(QStringLiteral("copyToChatButton"));
    for (ZunoButton* button : {copyButton, chatButton}) {
        // Half the width each, whatever their captions ask for.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        copies->addWidget(button, 1);
    }
    column->addLayout(copies);
    column->addWidget(viewButton("recordAnotherButton", QStringLiteral("Record Another"),
                                 ZunoGlyph::microphone, &TranscriptionResultsCard::recordAnotherRequested,
                                 view));
    return view;
}

// Creates the buttons for all kinds of failure together. render then shows the ones that fit:
// permission buttons or retry buttons, never both groups.
QWidget* TranscriptionResultsCard::buildErrorView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = plainColumn(this, column);
    view->setObjectName(QStringLiteral("errorView"));
    m_errorIcon = ZunoSVGIcon::passive(ZunoGlyph::error, 40, view);
    m_errorIcon->setObjectName(QStringLiteral("errorViewIcon"));
    column->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_errorTitle = new QLabel(view);
    m_errorTitle->setTextFormat(Qt::PlainText);
    m_errorTitle->setObjectName(QStringLiteral("errorViewTitle"));
    m_errorTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorTitle);
    m_retryLine = new QLabel(view);
    m_retryLine->setTextFormat(Qt::PlainText);
    m_retryLine->setObjectName(QStringLiteral("errorViewRetryLine"));
    m_retryLine->setAlignment(Qt::AlignCenter);
    column->addWidget(m_retryLine);
    m_errorText = new QLabel(view);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setObjectName(QStringLiteral("errorViewText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // Keeps the message away from the frame that applyTheme draws around this label.
    m_errorText->setContentsMargins(12, 10, 12, 10);
    column->addWidget(m_errorText);
    m_openSettings = viewButton("openSettingsButton", QStringLiteral("Open Settings"), ZunoGlyph::settings,
                                &TranscriptionResultsCard::openSettingsRequested, view);
    m_checkPermission =
        viewButton("checkPermissionButton", QStringLiteral("Check Permission"), ZunoGlyph::refresh,
                   &TranscriptionResultsCard::checkPermissionRequested, view);
    m_requestPermission =
        viewButton("requestPermissionButton", QStringLiteral("Request Permission"), ZunoGlyph::microphone,
                   &TranscriptionResultsCard::requestPermissionRequested, view);
    m_retry = viewButton("retryTranscriptionButton", QStringLiteral("Retry Transcription"),
                         ZunoGlyph::refresh, &TranscriptionResultsCard::retryRequested, view);
    m_recordAgain = viewButton("recordAgainButton", QStringLiteral("Record Again"), ZunoGlyph::microphone,
                               &TranscriptionResultsCard::recordAgainRequested, view);
    // The order here is the order on screen; the buttons render hides leave no gap.
    for (ZunoButton* button :
         {m_openSettings, m_checkPermission, m_requestPermission, m_retry, m_recordAgain}) {
        column->addWidget(button);
    }
    return view;
}

// Follows viewFor, so the answer can't disagree with what render would show.
bool TranscriptionResultsCard::hasContent(const AudioTranscriptionState& state) {
    return viewFor(state) != View::none;
}

// The order of the checks is the priority, because several fields can be set at once. With
// isTranscribing true and an older transcriptionResult still present, the result is transcribing;
// with both a result and an error, it is success and the error stays out of sight. A result that
// holds an empty string still counts as success, since the test asks whether there is a value and
// not whether it has text.
TranscriptionResultsCard::View TranscriptionResultsCard::viewFor(const AudioTranscriptionState& state) {
    if (state.isRealtimeTranscribing) {
        return View::live;
    }
    if (state.isTranscribing) {
        return View::transcribing;
    }
    if (state.transcriptionResult) {
        return View::success;
    }
    return state.error ? View::error : View::none;
}

// The first test guards the dereference. A status that isn't known yet is no problem, so a failure
// then offers the retry buttons.
bool TranscriptionResultsCard::hasPermissionProblem(const AudioTranscriptionState& state) {
    return state.permissionStatus && *state.permissionStatus != PermissionStatus::granted;
}

// Can be called again with any state: each text and visibility is set from `state` alone, so
// nothing from an earlier call lingers.
void TranscriptionResultsCard::render(const AudioTranscriptionState& state) {
    m_view = viewFor(state);
    m_live->setVisible(m_view == View::live);
    m_transcribing->setVisible(m_view == View::transcribing);
    m_success->setVisible(m_view == View::success);
    m_error->setVisible(m_view == View::error);

    // With no live text yet, a hint stands in its place, in italics to set it apart from spoken
    // words.
    const bool placeholder = state.realtimeTranscriptionText.isEmpty();
    m_liveText->setText(placeholder ? QStringLiteral("Start speaking to see live transcription...")
                                    : state.realtimeTranscriptionText);
    QFont liveFont = m_liveText->font();
    liveFont.setItalic(placeholder);
    m_liveText->setFont(liveFont);
    // applyTheme has no access to the state, so the label itself remembers that it shows the hint.
    // This must be set before the applyTheme call at the end, which picks the colour and slant
    // from it.
    m_liveText->setProperty("placeholder", placeholder);

    m_transcribingText->setText(state.retryCount == 0 ? QStringLiteral("Transcribing audio...")
                                                      : QStringLiteral("Retrying transcription..."));
    // With a retryCount of 0 the view reads "Transcribing audio..." without this line; with 2 it
    // reads "Retrying transcription..." and "Attempt 2".
    m_attempt->setText(QStringLiteral("Attempt %1").arg(state.retryCount));
    m_attempt->setVisible(state.retryCount >= 1);

    // Without a result this clears the stored text as well, so the previous transcript is gone
    // from the member and the label alike.
    m_transcript = state.transcriptionResult.value_or(QString());
    m_transcriptText->setText(m_transcript);

    // Chosen from the permission status and not from the error text, which appears below the title
    // in both cases.
    const bool permission = hasPermissionProblem(state);
    m_errorIcon->setGlyph(permission ? ZunoGlyph::microphoneOff : ZunoGlyph::error);
    m_errorTitle->setText(permission ? QStringLiteral("Permission Required")
                                     : QStringLiteral("Transcription Failed"));
    m_retryLine->setText(QStringLiteral("Retry attempt: %1").arg(state.retryCount));
    m_retryLine->setVisible(state.retryCount >= 1);
    m_errorText->setText(state.error.value_or(QString()));
    // `permission` comes first because it proves that permissionStatus holds a value. A permanent
    // denial shows Open Settings and Check Permission, another status that isn't granted shows
    // Request Permission, and a granted or unknown one shows Retry Transcription and Record Again.
    const bool permanentlyDenied =
        permission && *state.permissionStatus == PermissionStatus::permanentlyDenied;
    m_openSettings->setVisible(permanentlyDenied);
    m_checkPermission->setVisible(permanentlyDenied);
    m_requestPermission->setVisible(permission && !permanentlyDenied);
    m_retry->setVisible(!permission);
    m_recordAgain->setVisible(!permission);
    // Needed on each render, not just on a theme change, because the live text's colour depends on
    // the placeholder property set above.
    applyTheme();
}

// Sets fonts and colours from the theme currently in effect for this widget. It reads no
// transcription state apart from the placeholder property, so it can run before the first render
// and at any time after it.
void TranscriptionResultsCard::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
    // The theme extension may be absent, in which case the standard palette supplies the colour.
    const QColor green = extra != nullptr ? extra->teal : ColorsExtension::standard().teal;
    const QColor dimmed = withOpacity(colors.onSurface, 0.6);
    const QFont body = ZunoContextExtension::font(this, texts.bodyMedium);
    const QFont small = ZunoContextExtension::font(this, texts.labelMedium);
    const QFont heading = ZunoContextExtension::font(this, texts.titleSmall.withWeight(QFont::DemiBold));

    styleLabel(m_title, ZunoContextExtension::font(this, texts.titleMedium.withWeight(QFont::DemiBold)),
               colors.onSurface);
    m_liveSpinner->setColor(colors.primary);
    styleLabel(m_liveHeading, body, colors.primary);
    styleLabel(m_liveLabel, small, dimmed);
    QFont liveFont = body;
    // Before the first render the property doesn't exist; toBool() then gives false and the empty
    // label gets the normal style.
    const bool placeholder = m_liveText->property("placeholder").toBool();
    liveFont.setItalic(placeholder);
    styleLabel(m_liveText, liveFont, placeholder ? dimmed : colors.onSurface);
    styleLabel(m_transcribingText, body, colors.onSurface);
    styleLabel(m_attempt, small, dimmed);
    m_successIcon->setColor(green);
    styleLabel(m_successTitle, heading, green);
    styleLabel(m_transcriptLabel, small, dimmed);
    styleLabel(m_transcriptText, body, colors.onSurface);
    m_errorIcon->setColor(colors.error);
    styleLabel(m_errorTitle, heading, colors.error);
    styleLabel(m_retryLine, small, dimmed);
    styleLabel(m_errorText, body, colors.error);
    // A new style sheet replaces the label's previous one as a whole, so the text colour is stated
    // here together with the fill and the frame.
    m_errorText->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; }")
            .arg(colors.error.name(QColor::HexArgb), withOpacity(colors.error, 0.1).name(QColor::HexArgb),
                 withOpacity(colors.error, 0.35).name(QColor::HexArgb)));
    const QColor boxFill = withOpacity(colors.onSurface, 0.05);
    const QColor boxBorder = withOpacity(colors.onSurface, 0.2);
    m_liveBox->setStyleSheet(boxStyle("liveBox", boxFill, boxBorder));
    // This box has no member of its own; framedBox made it the parent of the transcript label. The
    // name must match the one given there, or the rule selects nothing.
    m_transcriptText->parentWidget()->setStyleSheet(boxStyle("transcriptBox", boxFill, boxBorder));
    update();
}
