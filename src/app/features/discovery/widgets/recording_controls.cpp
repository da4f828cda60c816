/*
 * Puts four buttons in one column at construction and afterwards changes just which of them are
 * visible. A press leaves as a signal and changes nothing here, so the buttons switch when render
 * is called with new flags. The flags are not stored: what shows depends on the last call alone.
 */
#include "features/discovery/widgets/recording_controls.h"

#include "shared/widgets/zuno_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QVBoxLayout>

namespace {

// An empty `color` keeps the button's default fill. The button expands sideways to the column's
// width while its height stays fixed.
ZunoButton* controlButton(const char* name, const QString& text, ZunoGlyph icon,
                          std::function<void()> onPressed, QWidget* parent,
                          std::optional<QColor> color = std::nullopt) {
    ZunoButton::Options options;
    options.text = text;
    options.icon = icon;
    options.color = std::move(color);
    options.height = RecordingControls::kButtonHeight;
    options.onPressed = std::move(onPressed);
    auto* button = new ZunoButton(options, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

RecordingControls::RecordingControls(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("recordingControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_start = controlButton(
        "startRecordingButton", QStringLiteral("Start Recording"), ZunoGlyph::microphone,
        [this] { Q_EMIT startRequested(); }, this);
    m_stop = controlButton(
        "stopRecordingButton", QStringLiteral("Stop Recording"), ZunoGlyph::stop,
        [this] { Q_EMIT stopRequested(); }, this);
    m_cancel = controlButton(
        "cancelRecordingButton", QStringLiteral("Cancel Recording"), ZunoGlyph::close,
        [this] { Q_EMIT cancelRequested(); }, this, ZunoContextExtension::colorScheme(this).error);
    // This one is an indicator: it is disabled and has an empty callback, so no signal belongs to
    // it.
    m_transcribing = controlButton("transcribingButton", QStringLiteral("Transcribing Audio..."),
                                   ZunoGlyph::hourglass, {}, this);
    m_transcribing->setButtonEnabled(false);
    m_transcribing->setLoading(true);
    for (ZunoButton* button : {m_start, m_stop, m_cancel, m_transcribing}) {
        column->addWidget(button);
    }
    // Without this call all four buttons would appear together when the widget is first shown.
    render(false, false);
}

// Recording takes precedence over transcribing: (true, true) shows Stop and Cancel, (false, true)
// the transcribing button, (false, false) Start.
void RecordingControls::render(bool isRecording, bool isTranscribing) {
    m_stop->setVisible(isRecording);
    m_cancel->setVisible(isRecording);
    m_transcribing->setVisible(!isRecording && isTranscribing);
    m_start->setVisible(!isRecording && !isTranscribing);
}
