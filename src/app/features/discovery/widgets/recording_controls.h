#pragma once

#include "shared/widgets/zuno_widget.h"

class ZunoButton;

/// The recording buttons: "Start Recording"; while recording "Stop Recording" over "Cancel Recording";
/// while transcribing one disabled "Transcribing Audio..." with a spinner. Primary-coloured buttons take
/// the kit's default fill, which is the theme's primary colour.
class RecordingControls : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kButtonHeight = 56;

    explicit RecordingControls(QWidget* parent = nullptr);

    void render(bool isRecording, bool isTranscribing);

Q_SIGNALS:
    void startRequested();
    void stopRequested();
    void cancelRequested();

private:
    ZunoButton* m_start = nullptr;
    ZunoButton* m_stop = nullptr;
    ZunoButton* m_cancel = nullptr;
    ZunoButton* m_transcribing = nullptr;
};
