/*
 * Passes the events of the native voice service on to the chat. A "listening" status fixes the
 * text typed so far, recognized text goes to the input bar and the callback, and a screenshot
 * becomes an attachment. The target holders are looked up for each event and not stored, so the
 * widget can be created before they are reachable, and an event without a holder skips that step.
 */
#include "features/voice/widgets/voice_overlay.h"

#include "core/errors/detached_task.h"
#include "core/helpers/console_print.h"
#include "core/helpers/log_helper.h"
#include "core/services/native_voice_service.h"
#include "core/state/cubit_scope.h"
#include "features/voice/voice_input_targets.h"

VoiceOverlay::VoiceOverlay(NativeVoiceService& voice, TextCallback onTextRecognized, QWidget* parent)
    : QWidget(parent), m_voice(&voice), m_onTextRecognized(std::move(onTextRecognized)) {
    setObjectName(QStringLiteral("voiceOverlay"));
    setFixedSize(0, 0);
    consolePrint(QStringLiteral("🎤 [VoiceOverlay] Setting up voice service listeners"));
    // Connected to this widget, so events that arrive after it went are dropped.
    connect(&voice, &NativeVoiceService::statusReceived, this, &VoiceOverlay::handleStatus);
    connect(&voice, &NativeVoiceService::textReceived, this, &VoiceOverlay::handleText);
    connect(&voice, &NativeVoiceService::screenshotReceived, this, &VoiceOverlay::handleScreenshot);
}

VoiceOverlay::~VoiceOverlay() {
    // The pointer is null if the service was destroyed first, and then there is nothing to stop. A
    // destructor cannot await the task, so it is detached.
    if (m_voice) {
        detach(m_voice->stopListening());
    }
}

void VoiceOverlay::handleStatus(const QString& status) {
    consolePrint(QStringLiteral("🎤 [VoiceOverlay] Status update: ") + status);
    if (status == u"listening") {
        triggerInputCommit();
    }
}

void VoiceOverlay::handleText(const QString& text) {
    consolePrint(QStringLiteral("🎤 [VoiceOverlay] Text received: %1 characters").arg(text.size()));
    logDebug(QStringLiteral("🎤 [VoiceOverlay] Text received: ") + text);
    if (const auto input = CubitScope::of<VoiceInputTarget>(this)) {
        input->updateVoiceInputText(text);
    }
    // The callback gets the text even when no input holder was found, and after the holder has
    // been updated.
    if (m_onTextRecognized) {
        m_onTextRecognized(text);
    }
}

void VoiceOverlay::handleScreenshot(const QString& path) {
    consolePrint(QStringLiteral("🎤 [VoiceOverlay] Screenshot received: ") + path);
    // The commit comes before the file check, so the typed text is fixed even when the screenshot
    // turns out to be missing.
    triggerInputCommit();
    const QFileInfo file(path);
    if (!file.exists()) {
        consolePrint(QStringLiteral("🎤 [VoiceOverlay] Screenshot file not found at ") + path);
        return;
    }
    // The host keeps the file; the attachment refers to it where it lies.
    if (const auto attachments = CubitScope::of<SelectedFilesTarget>(this)) {
        detach(attachments->processSelectedFiles({file}));
    }
}

void VoiceOverlay::triggerInputCommit() {
    if (const auto input = CubitScope::of<VoiceInputTarget>(this)) {
        input->triggerInputCommit();
    }
}
