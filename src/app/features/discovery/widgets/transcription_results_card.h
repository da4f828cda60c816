/*
 * Declares a card that is driven by passing whole transcription states to render and that answers
 * through signals. The static functions judge a state without a card, so an owner can ask
 * hasContent first and decide whether to show one. The card keeps the chosen view and the
 * transcript, not the state itself.
 */
#pragma once

#include "features/discovery/logic/audio_transcription_state.h"
#include "features/discovery/widgets/transcription_card_frame.h"

#include "shared/widgets/zuno_glyph.h"

#include <QString>

class QLabel;
class ZunoButton;
class ZunoLoading;
class ZunoSVGIcon;

/// "Transcription" with one view: the live text while it streams, a spinner while transcribing, the
/// transcript with its copy and record buttons, or the failure with its permission or retry buttons.
class TranscriptionResultsCard : public TranscriptionCardFrame {
    Q_OBJECT

public:
    // `none` has no widget: all four views are hidden and just the title remains.
    enum class View { live, transcribing, success, error, none };

    static constexpr double kButtonHeight = 52;

    explicit TranscriptionResultsCard(QWidget* parent = nullptr);

    /// Whether `state` has anything for the card to show.
    static bool hasContent(const AudioTranscriptionState& state);
    // When several conditions hold, live wins over transcribing, then success, then error.
    static View viewFor(const AudioTranscriptionState& state);
    /// A permission status is known and is not granted.
    static bool hasPermissionProblem(const AudioTranscriptionState& state);

    // Replaces all that the previous state put on the card; there are no partial updates.
    void render(const AudioTranscriptionState& state);
    // The view chosen by the last render, `none` before the first.
    View shownView() const { return m_view; }

Q_SIGNALS:
    // Carries the full transcript of the last render, whatever part of it is selected on screen.
    void copyRequested(const QString& text);
    void copyToChatRequested(const QString& text);
    void recordAnotherRequested();
    void retryRequested();
    void recordAgainRequested();
    void openSettingsRequested();
    void checkPermissionRequested();
    void requestPermissionRequested();

protected:
    void applyTheme() override;

private:
    QWidget* buildLiveView();
    QWidget* buildTranscribingView();
    QWidget* buildSuccessView();
    QWidget* buildErrorView();
    // `signal` must be one of the signals without parameters.
    ZunoButton* viewButton(const char* name, const QString& text, ZunoGlyph icon,
                           void (TranscriptionResultsCard::*signal)(), QWidget* parent);

    View m_view = View::none;
    // What the copy buttons send; empty when the last state had no result.
    QString m_transcript;
    QLabel* m_title = nullptr;
    QWidget* m_live = nullptr;
    ZunoLoading* m_liveSpinner = nullptr;
    QLabel* m_liveHeading = nullptr;
    QWidget* m_liveBox = nullptr;
    QLabel* m_liveLabel = nullptr;
    QLabel* m_liveText = nullptr;
    QWidget* m_transcribing = nullptr;
    QLabel* m_transcribingText = nullptr;
    QLabel* m_attempt = nullptr;
    QWidget* m_success = nullptr;
    ZunoSVGIcon* m_successIcon = nullptr;
    QLabel* m_successTitle = nullptr;
    QLabel* m_transcriptLabel = nullptr;
    QLabel* m_transcriptText = nullptr;
    QWidget* m_error = nullptr;
    ZunoSVGIcon* m_errorIcon = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_retryLine = nullptr;
    QLabel* m_errorText = nullptr;
    // These two appear together, for a permanently denied permission.
    ZunoButton* m_openSettings = nullptr;
    ZunoButton* m_checkPermission = nullptr;
    ZunoButton* m_requestPermission = nullptr;
    // These two appear when no permission problem is known.
    ZunoButton* m_retry = nullptr;
    ZunoButton* m_recordAgain = nullptr;
};
