/*
 * Builds the transcription screen once and then only redraws it: controls emit signals, each
 * signal starts a coroutine on the state holder, and the holder's state changes come back through
 * onStateChanged to render. Failures reach the user in two ways, thrown ones as a toast from the
 * action that awaited them and published ones as the recovery dialog, with a counter letting an
 * action notice the second kind. The coroutines can outlive the page, so they hold a QPointer to
 * it and test that after a wait before touching members. The scroll body survives a change between
 * the mobile and the wide layout; only the scaffold around it is replaced.
 */
#include "features/discovery/page/new_transcription_page.h"

#include "features/discovery/logic/audio_transcription_cubit.h"
#include "features/discovery/page/recovery_dialog_choice.h"
#include "features/discovery/widgets/recording_controls.h"
#include "features/discovery/widgets/recording_status_card.h"
#include "features/discovery/widgets/transcription_confirm_dialog.h"
#include "features/discovery/widgets/transcription_history_section.h"
#include "features/discovery/widgets/transcription_results_card.h"
#include "features/discovery/widgets/transcription_storage_card.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/state/cubit_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "shared/enums/message_type.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/overlay_host.h"
#include "shared/utils/language_locale_utils.h"
#include "shared/widgets/error_recovery_dialog.h"
#include "shared/widgets/focus_return.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_search.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_modal_dialog.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kPagePadding = 16;
// Caps the whole column including its padding, so the sections get at most 720 - 2 * 16 = 688
// pixels.
constexpr int kMaxContentWidth = 720;

void toast(MessageType type, const QString& text) {
    GlobalMessageService::show(type, text);
}

// A spinner over the window that only the page closes.
class ProgressDialog : public ZunoModalDialog {
public:
    explicit ProgressDialog(QWidget* parent) : ZunoModalDialog(parent) {
        setObjectName(QStringLiteral("storageCleanupProgress"));
        // The user cannot dismiss it, so storageFullAction has to finish it on success and on
        // failure alike; a path that missed this would leave the spinner covering the window.
        setDismissible(false);
        auto* outer = new QVBoxLayout(this);
        m_card = new QWidget(this);
        m_card->setFixedSize(96, 96);
        auto* inner = new QVBoxLayout(m_card);
        inner->addWidget(new ZunoLoading(std::nullopt, m_card), 0, Qt::AlignCenter);
        outer->addWidget(m_card, 0, Qt::AlignCenter);
    }

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return 16; }

private:
    QWidget* m_card = nullptr;
};

}  // namespace

// The order matters: the language list and the holder must exist before buildBody reads them, and
// the sections must exist before connectSections wires their signals.
NewTranscriptionPage::NewTranscriptionPage(Clock& clock, QWidget* parent)
    : ZunoWidget(parent), m_clock(clock), m_languages(LanguageLocaleUtils::getAllLanguagesAsDropdownItems()) {
    setObjectName(QStringLiteral("newTranscriptionPage"));
    m_cubit = serviceLocator().get<AudioTranscriptionCubit>();
    (new CubitScope(this))->provide<AudioTranscriptionCubit>(m_cubit, true);
    detach(m_cubit->initialize());

    m_frame = new QVBoxLayout(this);
    m_frame->setContentsMargins(0, 0, 0, 0);
    m_body = buildBody();
    connectSections();
    // Connected only once the sections exist, because the slot draws into them.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, &NewTranscriptionPage::onStateChanged);

    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The shortcut fires only while the page or one of its descendants has the focus, so it
        // does not take these keys from the rest of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &NewTranscriptionPage::goBack);
    }
    // Remembered so that applyTheme can tell a real change of layout from a mere restyling.
    m_mobile = LayoutHelper::isDisplayMobile(this);
    rebuildScaffold(m_mobile);
    // Draws the state as it stands now, since changes published before the connection above
    // reached no slot.
    render(m_cubit->state());
}

NewTranscriptionPage::~NewTranscriptionPage() = default;

void NewTranscriptionPage::showEvent(QShowEvent* event) {
    ZunoWidget::showEvent(event);
    // The page takes the focus as it opens, on its first control, so that Escape leads back from it and a
    // screen reader starts there; its scroll area only lays the controls out.
    if (!isAncestorOf(QApplication::focusWidget())) {
        // Skipped when the focus is already inside the page, so showing it again does not move the
        // user. With no focus widget at all the test is false and the page takes the focus.
        focusFirstWithin(this);
    }
}

// Returns the scroll area without a parent; rebuildScaffold hands it to a scaffold, and the
// section pointers set here stay valid as long as this body lives.
QScrollArea* NewTranscriptionPage::buildBody() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("transcriptionScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out the page's controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Left unpainted so that the background behind the scroll area shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("transcriptionContent"));
    content->setMaximumWidth(kMaxContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(16);

    const QString selected = m_cubit->state().selectedLanguageCode;
    std::optional<ZunoDropdownItem<QString>> initial;
    for (const ZunoDropdownItem<QString>& item : m_languages) {
        if (item.value == selected) {
            initial = item;
            break;
        }
    }
    // A code that is not in the list falls back to the first language shown; an empty list leaves
    // the dropdown without an initial choice.
    if (!initial && !m_languages.isEmpty()) {
        initial = m_languages.first();
    }
    // Placed under the app's localization scope only once the router shows the page.
    const QString hint = LocalizationScope::find(this) != nullptr
                             ? AppLocalizations::of(this).selectLanguageForTranscription()
                             : QStringLiteral("Select language for transcription");
    // A copy for the search callback, which therefore does not depend on the page. QList shares
    // its data implicitly, so the copy is cheap.
    const QList<ZunoDropdownItem<QString>> languages = m_languages;
    m_language = new ZunoDropdown<QString>(
        m_languages, initial, [this](const QString& code) { m_cubit->setSelectedLanguage(code); },
        [languages](const QString& query) {
            QList<QString> codes;
            for (const ZunoDropdownItem<QString>& item : languages) {
                codes.append(item.value);
            }
            // Maps a code back to its label, because the search works on codes while the user
            // types what is displayed. An unknown code stands for itself.
            const std::function<QString(const QString&)> labelOf = [&languages](const QString& code) {
                for (const ZunoDropdownItem<QString>& item : languages) {
                    if (item.value == code) {
                        return item.label;
                    }
                }
                return code;
            };
            // The pattern is tested against the label, not the code, so a query finds a language
            // by the name shown in the list.
            return ZunoDropdownSearch::getItems<QString>(
                query, codes, labelOf, [&labelOf](const QString& code, const QRegularExpression& pattern) {
                    return pattern.match(labelOf(code)).hasMatch();
                });
        },
        hint, content);
    m_language->setObjectName(QStringLiteral("languageSelector"));
    column->addWidget(m_language);

    // The sections appear from top to bottom in the order they are added to the column.
    m_status = new RecordingStatusCard(content);
    column->addWidget(m_status);
    m_storage = new TranscriptionStorageCard(content);
    column->addWidget(m_storage);
    m_controls = new RecordingControls(content);
    column->addWidget(m_controls);
    m_results = new TranscriptionResultsCard(content);
    column->addWidget(m_results);
    m_history = new TranscriptionHistorySection(content);
    column->addWidget(m_history);
    // Takes up the spare height, so that the sections stay together at the top of a tall window.
    column->addStretch();

    // The scroll area stretches its widget to the viewport, which the width-limited content cannot
    // follow, so this wrapper stretches instead and the content sits in its middle. In a viewport
    // 1000 pixels wide the content takes 720 and 140 remain on either side.
    auto* centred = new QWidget;
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content);
    scroll->setWidget(centred);
    // Has to come after setWidget, which turns the widget's background filling on.
    centred->setAutoFillBackground(false);
    return scroll;
}

// Needs the sections from buildBody. Each connection has the page as its context, so none of the
// lambdas runs once the page is gone.
void NewTranscriptionPage::connectSections() {
    connect(m_controls, &RecordingControls::startRequested, this, [this] { detach(startRecordingAction()); });
    connect(m_controls, &RecordingControls::stopRequested, this, [this] {
        detach(runAction(m_cubit->stopRecording(), QStringLiteral("Failed to stop recording: ")));
    });
    connect(m_controls, &RecordingControls::cancelRequested, this, [this] {
        detach(runAction(m_cubit->cancelRecording(), QStringLiteral("Failed to cancel recording: ")));
    });
    connect(m_results, &TranscriptionResultsCard::retryRequested, this, [this] { detach(retryAction()); });
    // Recording again after a result and recording another take the same path: the old result is
    // cleared, then a new recording starts.
    connect(m_results, &TranscriptionResultsCard::recordAgainRequested, this,
            [this] { detach(recordAgainAction()); });
    connect(m_results, &TranscriptionResultsCard::recordAnotherRequested, this,
            [this] { detach(recordAgainAction()); });
    connect(m_results, &TranscriptionResultsCard::copyRequested, this,
            [this](const QString& text) { detach(copyTextAction(text)); });
    connect(m_results, &TranscriptionResultsCard::copyToChatRequested, this,
            [this](const QString& text) { detach(copyToChatAction(text)); });
    connect(m_results, &TranscriptionResultsCard::requestPermissionRequested, this,
            [this] { detach(requestPermissionAction()); });
    connect(m_results, &TranscriptionResultsCard::checkPermissionRequested, this,
            [this] { detach(checkPermissionAction()); });
    connect(m_results, &TranscriptionResultsCard::openSettingsRequested, this,
            [this] { detach(openSettingsAction()); });
    connect(m_storage, &TranscriptionStorageCard::cleanupRequested, this,
            [this] { detach(cleanupStorageAction()); });
    connect(m_history, &TranscriptionHistorySection::copyRequested, this,
            [this](const QString& text) { detach(copyTextAction(text)); });
    connect(m_history, &TranscriptionHistorySection::deleteRequested, this,
            [this](const QString& id) { detach(deleteTranscriptionAction(id)); });
    connect(m_history, &TranscriptionHistorySection::clearAllRequested, this,
            [this] { detach(clearHistoryAction()); });
}

// Puts the one body into a new scaffold, with the back bar on a mobile layout and without it
// otherwise. The sections and what they show are carried over instead of being built again.
void NewTranscriptionPage::rebuildScaffold(bool mobile) {
    if (m_scaffold != nullptr) {
        // Taken out of the old scaffold first, since deleting a parent widget deletes its children
        // and the body would go with it.
        m_body->setParent(nullptr);
        delete m_scaffold;
    }
    ZunoScaffold::Options options;
    options.body = m_body;
    // Without the bar, the shortcuts set up in the constructor still lead to goBack.
    options.appBar = mobile ? ZunoScaffold::getAppBar(this, [this] { goBack(); }) : nullptr;
    if (options.appBar != nullptr) {
        options.appBar->setObjectName(QStringLiteral("transcriptionAppBar"));
    }
    m_scaffold = new ZunoScaffold(options, this);
    m_frame->addWidget(m_scaffold);
}

void NewTranscriptionPage::applyTheme() {
    const QColor handle = withOpacity(ZunoContextExtension::colorScheme(this).onSurface, 0.3);
    // HexArgb writes the colour as #AARRGGBB; the default form of name() drops the alpha, and the
    // handle would be drawn opaque.
    m_body->verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.name(QColor::HexArgb)));
    const bool mobile = LayoutHelper::isDisplayMobile(this);
    // The scaffold is replaced only when the layout really switches between mobile and wide; any
    // other call just restyles the scroll bar.
    if (m_scaffold != nullptr && mobile != m_mobile) {
        m_mobile = mobile;
        rebuildScaffold(mobile);
    }
    ZunoWidget::applyTheme();
}

void NewTranscriptionPage::onStateChanged() {
    // A copy, because clearError below publishes again and so re-enters this slot before the call
    // has returned.
    const AudioTranscriptionState state = m_cubit->state();
    if (state.error) {
        // Counted before the error is cleared, because afterwards the state no longer shows that
        // there was one. cleanupStorageAction and clearHistoryAction compare this number.
        ++m_errorsPublished;
        // The coroutine takes the text by value, so it keeps the message after the state has lost
        // it.
        detach(showRecoveryDialog(*state.error));
        // Clearing publishes again, and that state is the one drawn.
        m_cubit->clearError();
        return;
    }
    render(state);
}

// Draws the given state, except for the storage card, whose figures are asked of the holder
// itself.
void NewTranscriptionPage::render(const AudioTranscriptionState& state) {
    m_status->render(state.isRecording, state.isTranscribing, state.recordingDuration);
    m_controls->render(state.isRecording, state.isTranscribing);
    // The card is hidden when the state gives it nothing to show, so it leaves no gap in the
    // column.
    m_results->setVisible(TranscriptionResultsCard::hasContent(state));
    m_results->render(state);
    m_history->render(state.transcriptionHistory, state.isLoading, m_clock.now());
    // Runs on each redraw without being awaited. A storage query that published a state each time
    // would lead back here again and again, so it must not do that.
    detach(refreshStorage());
}

// Shows the storage report first and fetches the advice only when the level calls for it.
QCoro::Task<> NewTranscriptionPage::refreshStorage() {
    QPointer<NewTranscriptionPage> self(this);
    // A reference of its own, so the holder outlives both waits even if the page goes in between.
    const std::shared_ptr<AudioTranscriptionCubit> cubit = m_cubit;
    const StorageInfo info = co_await cubit->getStorageInfo();
    if (!self) {
        co_return;
    }
    m_storage->showReport(info);
    // At the normal level there is no advice to show, so the second query is saved.
    if (TranscriptionStorageCard::levelOf(info) == TranscriptionStorageCard::Level::normal) {
        co_return;
    }
    const QString feedback = co_await cubit->getStorageFeedbackMessage();
    if (self) {
        m_storage->showFeedback(feedback);
    }
}

// QCoro tasks start as soon as they are created, so the action is already under way when it
// arrives; this only awaits its end. An exception is rethrown at the await and becomes a toast of
// prefix and message, and it is dropped when the page has gone.
QCoro::Task<> NewTranscriptionPage::runAction(QCoro::Task<> action, QString failurePrefix) {
    QPointer<NewTranscriptionPage> self(this);
    try {
        co_await std::move(action);
    } catch (...) {
        if (self) {
            toast(MessageType::error, failurePrefix + exceptionText(std::current_exception()));
        }
    }
}

// Shared by the start button, recordAgainAction and the retry of the recovery dialog, so a failed
// start reads the same from each.
QCoro::Task<> NewTranscriptionPage::startRecordingAction() {
    co_await runAction(m_cubit->startRecording(), QStringLiteral("Failed to start recording: "));
}

QCoro::Task<> NewTranscriptionPage::recordAgainAction() {
    QPointer<NewTranscriptionPage> self(this);
    try {
        m_cubit->clearTranscriptionResult();
        // runAction already reports a start that fails, so the catch below is there for what comes
        // before it, such as clearing the result.
        co_await startRecordingAction();
    } catch (...) {
        if (self) {
            toast(MessageType::error, QStringLiteral("Failed to start new recording: ") +
                                          exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::retryAction() {
    co_await runAction(m_cubit->retryTranscription(), QStringLiteral("Failed to retry transcription: "));
}

// Serves the results card and the history. The text is taken by value because a reference from the
// signal would not last beyond the first wait.
QCoro::Task<> NewTranscriptionPage::copyTextAction(QString text) {
    QPointer<NewTranscriptionPage> self(this);
    try {
        co_await m_cubit->copyToClipboard(text);
        if (self) {
            toast(MessageType::success, QStringLiteral("Text copied to clipboard"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to copy text: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::copyToChatAction(QString text) {
    QPointer<NewTranscriptionPage> self(this);
    // Looked up before the wait, since the navigation may remove the page and the lookup needs it.
    ZunoRouter* router = ZunoRouter::of(this);
    try {
        if (router == nullptr) {
            // Thrown inside the try so that a missing router is reported by the same toast as a
            // failed copy.
            throw std::logic_error("the page is shown outside the app's router");
        }
        co_await m_cubit->copyAndNavigateToChat(text, *router);
        // The toast shows over the chat the page has made way for.
        toast(MessageType::success, QStringLiteral("Text copied and navigated to chat"));
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to copy and navigate: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::requestPermissionAction() {
    QPointer<NewTranscriptionPage> self(this);
    try {
        const bool granted = co_await m_cubit->requestMicrophonePermissionWithHandling();
        // A refusal arrives as false, not as an exception, and shows no toast here.
        if (self && granted) {
            toast(MessageType::success, QStringLiteral("Microphone permission granted"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to request permission: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::checkPermissionAction() {
    QPointer<NewTranscriptionPage> self(this);
    try {
        const bool granted = co_await m_cubit->checkMicrophonePermission();
        // Tested before anything else, because m_cubit used below is itself a member of the page.
        if (!self) {
            co_return;
        }
        if (granted) {
            toast(MessageType::success, QStringLiteral("Microphone permission is now granted"));
            // Drops an error left from the earlier refusal; the state this publishes redraws the
            // page.
            m_cubit->clearError();
        } else {
            toast(MessageType::error, QStringLiteral("Microphone permission is still denied"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to check permission: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::openSettingsAction() {
    QPointer<NewTranscriptionPage> self(this);
    try {
        const bool opened = co_await m_cubit->openAppSettingsWithHandling();
        // False means the settings did not open, and then no instructions are shown.
        if (self && opened) {
            toast(MessageType::success, QStringLiteral("Settings opened. Please enable microphone "
                                                       "permission and return to the app."));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to open settings: ") + exceptionText(std::current_exception()));
        }
    }
}

// Turns a published error into a dialog whose title, steps and buttons are chosen from the error
// text. The dialog is awaited, so its callbacks may run when the page has gone; each checks the
// page first.
QCoro::Task<> NewTranscriptionPage::showRecoveryDialog(QString error) {
    QPointer<NewTranscriptionPage> self(this);
    const RecoveryDialogChoice choice = RecoveryDialogChoice::forError(error);
    const auto onRetry = [self, tryAgain = choice.tryAgain] {
        if (self) {
            // Only retryTranscription works on the existing attempt again; any other choice starts
            // a new recording.
            detach(tryAgain == RecoveryDialogChoice::TryAgain::retryTranscription
                       ? self->retryAction()
                       : self->startRecordingAction());
        }
    };
    ErrorRecoveryDialog::Options options;
    options.recoverySteps = choice.steps;
    options.showSettingsButton = choice.settingsButton;
    options.onOpenSettings = [self] {
        if (self) {
            detach(self->openSettingsAction());
        }
    };
    options.showCleanupButton = choice.cleanupButton;
    options.onCleanupStorage = [self] {
        if (self) {
            // Cleans up directly, without the confirmation that the storage card's button asks for
            // in cleanupStorageAction.
            detach(self->storageFullAction());
        }
    };
    co_await ErrorRecoveryDialog::show(this, choice.title, error, onRetry, options);
}

// Shows the spinner and cleans up at the same time, then closes the spinner before any toast
// appears.
QCoro::Task<> NewTranscriptionPage::storageFullAction() {
    QPointer<NewTranscriptionPage> self(this);
    // Guarded separately from the page, because the dialog can be destroyed on its own while the
    // cleanup is still running.
    QPointer<ZunoModalDialog> progress = new ProgressDialog(overlayHost(this));
    // The lambda captures nothing on purpose: a coroutine copies its parameters into its frame,
    // while captures would stay in the temporary lambda and be gone after the first suspension. It
    // is detached so that the cleanup below starts without waiting for the dialog to close.
    detach([](QPointer<ZunoModalDialog> dialog, QWidget* context) -> QCoro::Task<> {
        if (dialog) {
            co_await Dialogs::show(context, dialog);
        }
    }(progress, this));
    const std::shared_ptr<AudioTranscriptionCubit> cubit = m_cubit;
    try {
        const std::optional<QString> freed = co_await cubit->handleStorageFull();
        if (progress) {
            progress->finish(QString());
        }
        // The holder returns the text to show; without one the spinner just closes.
        if (self && freed) {
            toast(MessageType::success, *freed);
        }
    } catch (...) {
        if (progress) {
            progress->finish(QString());
        }
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to cleanup storage: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::cleanupStorageAction() {
    QPointer<NewTranscriptionPage> self(this);
    const bool confirmed =
        co_await TranscriptionConfirmDialog::ask(this, TranscriptionConfirmDialog::cleanupStorage());
    if (!self || !confirmed) {
        co_return;
    }
    // Taken after the confirmation and right before the call, so errors published while the
    // question was open do not count.
    const int errorsBefore = m_errorsPublished;
    try {
        co_await m_cubit->cleanupOldFiles();
        // A failure may be published instead of thrown, and the catch would not see it. If the
        // count was 2 before and is 3 now, the recovery dialog has been opened and the success
        // toast is left out.
        if (self && m_errorsPublished == errorsBefore) {
            toast(MessageType::success, QStringLiteral("Storage cleanup completed"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to cleanup storage: ") + exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::deleteTranscriptionAction(QString id) {
    QPointer<NewTranscriptionPage> self(this);
    const bool confirmed =
        co_await TranscriptionConfirmDialog::ask(this, TranscriptionConfirmDialog::deleteTranscription());
    if (!self || !confirmed) {
        co_return;
    }
    try {
        // False means that no entry had this id, which is reported as an error although nothing
        // was thrown.
        const bool deleted = co_await m_cubit->deleteTranscription(id);
        if (self) {
            toast(deleted ? MessageType::success : MessageType::error,
                  deleted ? QStringLiteral("Transcription deleted")
                          : QStringLiteral("Transcription not found"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error, QStringLiteral("Failed to delete transcription: ") +
                                          exceptionText(std::current_exception()));
        }
    }
}

QCoro::Task<> NewTranscriptionPage::clearHistoryAction() {
    QPointer<NewTranscriptionPage> self(this);
    const bool confirmed =
        co_await TranscriptionConfirmDialog::ask(this, TranscriptionConfirmDialog::clearHistory());
    if (!self || !confirmed) {
        co_return;
    }
    // The same check as in cleanupStorageAction: success is announced only if no error was
    // published between this line and the end of the clearing.
    const int errorsBefore = m_errorsPublished;
    try {
        co_await m_cubit->clearTranscriptionHistory();
        if (self && m_errorsPublished == errorsBefore) {
            toast(MessageType::success, QStringLiteral("Transcription history cleared"));
        }
    } catch (...) {
        if (self) {
            toast(MessageType::error,
                  QStringLiteral("Failed to clear history: ") + exceptionText(std::current_exception()));
        }
    }
}

// The way back for the app bar and both shortcuts. Without a recording it leaves at once; during
// one, backAction asks first.
void NewTranscriptionPage::goBack() {
    // Ignores a second press, such as a repeated Escape, once leaving has begun, so that only one
    // page is popped.
    if (m_leaving) {
        return;
    }
    if (!m_cubit->state().isRecording) {
        leave();
        return;
    }
    detach(backAction());
}

QCoro::Task<> NewTranscriptionPage::backAction() {
    QPointer<NewTranscriptionPage> self(this);
    const std::shared_ptr<AudioTranscriptionCubit> cubit = m_cubit;
    // True means giving up the recording; declining keeps both the page and the recording.
    const bool cancel =
        co_await TranscriptionConfirmDialog::ask(this, TranscriptionConfirmDialog::cancelRecording());
    if (!self || !cancel) {
        co_return;
    }
    // Not awaited, so the page leaves at once while the recording is being cancelled.
    detach(cubit->cancelRecording());
    leave();
}

void NewTranscriptionPage::leave() {
    ZunoRouter* router = ZunoRouter::of(this);
    // Outside a router there is nowhere to go. The leaving flag stays unset, so a later attempt is
    // still accepted.
    if (router == nullptr) {
        return;
    }
    // Set before navigating, so that goBack already refuses a press that arrives during the
    // navigation.
    m_leaving = true;
    if (router->canPop()) {
        router->pop();
    } else {
        // With nothing beneath this page to return to, as when its route was opened directly, back
        // leads to the discovery page.
        router->go(QStringLiteral("/discovery"));
    }
}
