#pragma once

#include "features/discovery/logic/audio_transcription_state.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_item.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class AudioTranscriptionCubit;
class Clock;
class QScrollArea;
class QVBoxLayout;
class RecordingControls;
class RecordingStatusCard;
class TranscriptionHistorySection;
class TranscriptionResultsCard;
class TranscriptionStorageCard;
class ZunoScaffold;
template <typename T>
class ZunoDropdown;

/// The transcription screen of `/discovery/new-transcription`: the speech
/// language, the recording's status and controls, the storage card, the
/// transcript with its actions and the history. It takes a new state holder
/// from the container, starts its initialisation and closes it when it goes;
/// every failure the holder publishes opens its recovery dialog. On a
/// mobile-sized window its app bar leads back; Escape and Alt+Left do the same
/// everywhere, asking first while recording.
class NewTranscriptionPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit NewTranscriptionPage(Clock& clock, QWidget* parent = nullptr);
    ~NewTranscriptionPage() override;

    const std::shared_ptr<AudioTranscriptionCubit>& cubit() const { return m_cubit; }
    /// Redraws the page from `state`.
    void render(const AudioTranscriptionState& state);
    /// The back control: leaves the page, asking first while recording.
    void goBack();

protected:
    void applyTheme() override;
    void showEvent(QShowEvent* event) override;

private:
    QScrollArea* buildBody();
    void rebuildScaffold(bool mobile);
    void onStateChanged();
    void connectSections();
    void leave();

    QCoro::Task<> runAction(QCoro::Task<> action, QString failurePrefix);
    QCoro::Task<> startRecordingAction();
    QCoro::Task<> recordAgainAction();
    QCoro::Task<> retryAction();
    QCoro::Task<> copyTextAction(QString text);
    QCoro::Task<> copyToChatAction(QString text);
    QCoro::Task<> requestPermissionAction();
    QCoro::Task<> checkPermissionAction();
    QCoro::Task<> openSettingsAction();
    QCoro::Task<> storageFullAction();
    QCoro::Task<> showRecoveryDialog(QString error);
    QCoro::Task<> refreshStorage();
    QCoro::Task<> cleanupStorageAction();
    QCoro::Task<> deleteTranscriptionAction(QString id);
    QCoro::Task<> clearHistoryAction();
    QCoro::Task<> backAction();

    Clock& m_clock;
    std::shared_ptr<AudioTranscriptionCubit> m_cubit;
    QList<ZunoDropdownItem<QString>> m_languages;
    bool m_mobile = false;
    bool m_leaving = false;
    /// Counts the errors the holder published, so an action can tell whether one
    /// came meanwhile.
    int m_errorsPublished = 0;
    QVBoxLayout* m_frame = nullptr;
    ZunoScaffold* m_scaffold = nullptr;
    QScrollArea* m_body = nullptr;
    ZunoDropdown<QString>* m_language = nullptr;
    RecordingStatusCard* m_status = nullptr;
    TranscriptionStorageCard* m_storage = nullptr;
    RecordingControls* m_controls = nullptr;
    TranscriptionResultsCard* m_results = nullptr;
    TranscriptionHistorySection* m_history = nullptr;
};
