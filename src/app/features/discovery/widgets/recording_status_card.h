#pragma once

#include "features/discovery/widgets/transcription_card_frame.h"

#include <chrono>

class QLabel;
class ZunoSVGIcon;

/// Whether the page records, transcribes or waits: a round microphone, the title, the duration badge
/// and, while recording, a red dot with "Recording in progress". Red while recording.
class RecordingStatusCard : public TranscriptionCardFrame {
    Q_OBJECT

public:
    explicit RecordingStatusCard(QWidget* parent = nullptr);

    void render(bool isRecording, bool isTranscribing, std::chrono::microseconds duration);

protected:
    void applyTheme() override;

private:
    class Disc;

    bool m_recording = false;
    bool m_transcribing = false;
    Disc* m_iconPlate = nullptr;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_liveMarker = nullptr;
    Disc* m_dot = nullptr;
    QLabel* m_liveText = nullptr;
};
