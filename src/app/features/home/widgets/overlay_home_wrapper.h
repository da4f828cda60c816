#pragma once

#include "core/models/app_mode.h"
#include "shared/widgets/zuno_widget.h"

#include <QPointer>

class ModelFailureNotice;
class NativeVoiceService;
class QVBoxLayout;
class WhisperLoadingIndicator;

/// Lays the App's screen out for the window mode: as it is in the main window, or as a side panel
/// with rounded left corners while the overlay or dictation is on, with the loading indicator over it
/// while the speech model loads and the failure card when it failed to. The same content widget moves
/// between the two, so it keeps its open pages and typed text. Hosts the voice overlay when there is a
/// voice client.
class OverlayHomeWrapper : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPanelCornerRadius = 12;

    /// Follows `mode` (none keeps the normal layout) and feeds `voice`'s dictation into the chat.
    OverlayHomeWrapper(QWidget* child, AppModeNotifier* mode, NativeVoiceService* voice,
                       QWidget* parent = nullptr);

    /// The widget that holds the child in either layout.
    QWidget* content() const { return m_content; }
    /// True while the side-panel layout is shown.
    bool showsSidePanel() const;
    /// The loading indicator, or nullptr when none is shown.
    WhisperLoadingIndicator* loadingIndicator() const;
    /// The card on a failed speech-model load, or nullptr when none is shown.
    ModelFailureNotice* failureNotice() const;

private:
    class SidePanel;

    void applyMode();
    /// Puts the running download's progress on the loading card, if both are there.
    void showModelDownload();

    QPointer<AppModeNotifier> m_mode;
    QPointer<NativeVoiceService> m_voice;
    // The user put the current failure aside; the next one shows again.
    bool m_failureDismissed = false;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    SidePanel* m_panel = nullptr;
};
