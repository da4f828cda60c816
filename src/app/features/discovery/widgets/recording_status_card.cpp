/*
 * Shows the recording state as a card in which one accent colour drives the plate, icon, title and
 * badge. The constructor builds a fixed set of widgets; render then sets glyph, texts and marker
 * visibility and hands over to applyTheme for the colours. applyTheme reads the stored m_recording
 * instead of taking an argument, so it can also run by itself without losing the current state.
 * The tint and border go to the base class, which paints them.
 */
#include "features/discovery/widgets/recording_status_card.h"

#include "features/discovery/widgets/transcription_formats.h"

#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconPlate = 64;
constexpr double kIconSize = 32;
constexpr int kDotSize = 8;

// Falls back to the standard palette when the theme carries no colour extension, so a red is
// available either way.
QColor recordingRed(const QWidget* context) {
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(context);
    return extra != nullptr ? extra->red : ColorsExtension::standard().red;
}

}  // namespace

// A filled disc: the plate behind the icon and the recording dot.
class RecordingStatusCard::Disc : public QWidget {
public:
    // Equal fixed width and height make the ellipse drawn in rect() a circle.
    Disc(int diameter, QWidget* parent) : QWidget(parent) { setFixedSize(diameter, diameter); }
    // The colour is a plain member that Qt does not watch, so a repaint has to be requested here.
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

RecordingStatusCard::RecordingStatusCard(QWidget* parent) : TranscriptionCardFrame(parent) {
    setObjectName(QStringLiteral("recordingStatusCard"));
    column()->setAlignment(Qt::AlignHCenter);
    column()->setSpacing(10);

    m_iconPlate = new Disc(kIconPlate, this);
    // The plate has its own layout so that the icon sits centred on the painted disc.
    auto* plateLayout = new QVBoxLayout(m_iconPlate);
    plateLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = ZunoSVGIcon::passive(ZunoGlyph::microphone, kIconSize, m_iconPlate);
    m_icon->setObjectName(QStringLiteral("recordingStatusIcon"));
    plateLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    column()->addWidget(m_iconPlate, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("recordingStatusTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column()->addWidget(m_title);

    m_badge = new QLabel(this);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setObjectName(QStringLiteral("recordingDurationBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setContentsMargins(14, 4, 14, 4);
    column()->addWidget(m_badge, 0, Qt::AlignHCenter);

    m_liveMarker = new QWidget(this);
    m_liveMarker->setObjectName(QStringLiteral("recordingLiveMarker"));
    auto* marker = new QHBoxLayout(m_liveMarker);
    marker->setContentsMargins(0, 0, 0, 0);
    marker->setSpacing(6);
    m_dot = new Disc(kDotSize, m_liveMarker);
    m_dot->setObjectName(QStringLiteral("recordingDot"));
    marker->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_liveText = new QLabel(QStringLiteral("Recording in progress"), m_liveMarker);
    m_liveText->setTextFormat(Qt::PlainText);
    m_liveText->setObjectName(QStringLiteral("recordingInProgress"));
    marker->addWidget(m_liveText);
    column()->addWidget(m_liveMarker, 0, Qt::AlignHCenter);

    // Must stay last: render and applyTheme dereference the children created above. It gives the
    // idle look, "Ready to Record" with 00:00 and no marker.
    render(false, false, std::chrono::microseconds{0});
}

// For example, (true, false, 65 s) gives the filled microphone, "Recording...", the badge 01:05
// and the red marker. With both flags set the title is still "Recording...", because recording is
// tested first.
void RecordingStatusCard::render(bool isRecording, bool isTranscribing, std::chrono::microseconds duration) {
    m_recording = isRecording;
    m_transcribing = isTranscribing;
    m_icon->setGlyph(isRecording ? ZunoGlyph::microphoneFilled : ZunoGlyph::microphone);
    m_title->setText(isRecording      ? QStringLiteral("Recording...")
                     : isTranscribing ? QStringLiteral("Transcribing...")
                                      : QStringLiteral("Ready to Record"));
    m_badge->setText(TranscriptionFormats::duration(duration));
    m_liveMarker->setVisible(isRecording);
    // The accent depends on m_recording, so the colours have to be worked out again after the flag
    // changes.
    applyTheme();
}

void RecordingStatusCard::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    const QColor accent = m_recording ? recordingRed(this) : colors.primary;
    if (m_recording) {
        setTint(accent, 0.08);
        setBorder(accent, 2);
    } else {
        // Clearing both removes the red wash and returns the border to its default width of 1 once
        // recording has ended.
        setTint(std::nullopt);
        setBorder(std::nullopt);
    }
    m_iconPlate->setColor(withOpacity(accent, 0.15));
    m_icon->setColor(accent);
    styleLabel(m_title, ZunoContextExtension::font(this, texts.titleLarge.withWeight(QFont::DemiBold)),
               accent);

    QFont mono = ZunoContextExtension::font(this, texts.titleMedium.withWeight(QFont::DemiBold));
    // Replaces just the families, so the themed size and weight stay. Fixed-width digits keep the
    // badge from changing width as the seconds count up.
    mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    mono.setStyleHint(QFont::Monospace);
    m_badge->setFont(mono);
    // HexArgb writes the alpha into the colour string. The default name() would drop it, and the
    // 12% background and 40% border would come out opaque.
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(accent.name(QColor::HexArgb), withOpacity(accent, 0.12).name(QColor::HexArgb),
                 withOpacity(accent, 0.4).name(QColor::HexArgb)));
    // The marker uses the recording red in every state, which is harmless because render hides it
    // outside recording.
    m_dot->setColor(recordingRed(this));
    styleLabel(m_liveText, ZunoContextExtension::font(this, texts.bodySmall), recordingRed(this));
    update();
}
