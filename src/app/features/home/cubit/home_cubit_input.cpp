// The small operations with which the chat screen, the voice overlay and the dialogs steer the next
// prompt.
#include "features/home/cubit/home_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/screen_context_service.h"

#include <QPointer>

namespace {

// Steers the next prompt by changing single fields of the home state: system message, captured app
// context, input texts, panels, saved contexts and model parameters. The operations share one
// pattern, which is to copy state(), change the copy and emit it, so the screen learns of a change
// through the emitted state. Loading the app context is the one asynchronous operation, and it
// converts the captured data into the state's own model before storing it. Flags such as
// shouldCommitInput act as signals that stay set until their counterpart method lowers them.
CurrentAppContextModel contextModelOf(const CurrentAppContext& captured) {
    return CurrentAppContextModel{
        .appName = captured.appName,
        .windowTitle = captured.windowTitle,
        .text = captured.text,
        .iconBytes = captured.iconBytes,
        .screenshotBytes = captured.screenshotBytes,
    };
}

}  // namespace

// Stores the trimmed text, and treats null, empty and blank input alike as a request to clear. For
// example, "  Be brief " is stored as "Be brief", and "   " removes the message.
void HomeCubit::setSystemMessage(std::optional<QString> message) {
    try {
        std::optional<QString> trimmed;
        if (message && !message->trimmed().isEmpty()) {
            trimmed = message->trimmed();
        }
        HomeState next = state();
        next.systemMessage = trimmed;
        emit(std::move(next));
        logInfo(QStringLiteral("HomeCubit: System message ") +
                (trimmed ? QStringLiteral("set") : QStringLiteral("cleared")));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error setting system message: ") +
                 exceptionText(std::current_exception()));
    }
}

void HomeCubit::clearSystemMessage() {
    setSystemMessage(std::nullopt);
}

std::optional<QString> HomeCubit::systemMessage() const {
    return state().systemMessage;
}

// Replaces the stored app context with a fresh capture. If nothing could be captured or the
// capture throws, the earlier context remains.
QCoro::Task<> HomeCubit::loadCurrentAppContext() {
    QPointer self(this);
    // The local share keeps the service alive while the capture is suspended, independently of the
    // cubit.
    const std::shared_ptr<ScreenContextService> screenContext = m_services.screenContext;
    try {
        const std::optional<CurrentAppContext> captured = co_await screenContext->captureCurrentAppContext();
        if (!self) {
            co_return;
        }
        if (!captured) {
            logInfo(QStringLiteral("HomeCubit: Failed to capture current app context"));
            co_return;
        }
        // Copied only after the await, so changes emitted during the capture are kept.
        HomeState next = state();
        next.currentAppContext = contextModelOf(*captured);
        // The label has to be read before next is moved into emit.
        logDebug(QStringLiteral("HomeCubit: Loaded current app context: ") + next.currentAppContext->label());
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error loading current app context: ") +
                 exceptionText(std::current_exception()));
    }
}

// Emits only if there is a context to remove, which spares listeners an update without a change.
void HomeCubit::clearCurrentAppContext() {
    if (!state().currentAppContext) {
        return;
    }
    HomeState next = state();
    next.currentAppContext.reset();
    emit(std::move(next));
    logInfo(QStringLiteral("HomeCubit: Cleared current app context"));
}

void HomeCubit::updateVoiceInputText(std::optional<QString> text) {
    HomeState next = state();
    next.voiceInputText = std::move(text);
    emit(std::move(next));
}

// Raises a flag and sends nothing itself. The flag stays true until resetCommitInput, so two
// triggers without a reset between them look like one in the state.
void HomeCubit::triggerInputCommit() {
    HomeState next = state();
    next.shouldCommitInput = true;
    emit(std::move(next));
}

void HomeCubit::resetCommitInput() {
    HomeState next = state();
    next.shouldCommitInput = false;
    emit(std::move(next));
}

// Writes the same field that remixPost fills with a post's prompt, so the later of the two wins.
// Null empties it.
void HomeCubit::updatePrefilledInputText(std::optional<QString> text) {
    HomeState next = state();
    next.prefilledInputText = std::move(text);
    emit(std::move(next));
}

void HomeCubit::toggleWebSearch() {
    try {
        HomeState next = state();
        next.isWebSearchEnabled = !next.isWebSearchEnabled;
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("Error toggling web search: ") + exceptionText(std::current_exception()));
    }
}

void HomeCubit::toggleParametersPortal() {
    HomeState next = state();
    next.isParametersPortalVisible = !next.isParametersPortalVisible;
    emit(std::move(next));
}

// Sets the flag outright instead of flipping it, so closing a panel that is already closed can't
// open it.
void HomeCubit::closeParametersPortal() {
    HomeState next = state();
    next.isParametersPortalVisible = false;
    emit(std::move(next));
}

void HomeCubit::toggleAttachmentPortal() {
    HomeState next = state();
    next.isAttachmentPortalVisible = !next.isAttachmentPortalVisible;
    emit(std::move(next));
}

void HomeCubit::closeAttachmentPortal() {
    HomeState next = state();
    next.isAttachmentPortalVisible = false;
    emit(std::move(next));
}

// Adds ids in the order given and skips those already selected. The check runs against the growing
// copy, so repeats within ids are caught too: "a", "b" plus "b", "c", "c" gives "a", "b", "c".
void HomeCubit::addSavedContextIds(const QStringList& ids) {
    HomeState next = state();
    for (const QString& id : ids) {
        if (!next.selectedSavedContextIds.contains(id)) {
            next.selectedSavedContextIds.append(id);
        }
    }
    emit(std::move(next));
}

void HomeCubit::removeSavedContextId(const QString& id) {
    HomeState next = state();
    next.selectedSavedContextIds.removeAll(id);
    emit(std::move(next));
}

// An empty selection returns early without an emit, unlike removeSavedContextId, which emits even
// if the id wasn't selected.
void HomeCubit::clearSavedContextSelection() {
    if (state().selectedSavedContextIds.isEmpty()) {
        return;
    }
    HomeState next = state();
    next.selectedSavedContextIds.clear();
    emit(std::move(next));
}

void HomeCubit::toggleEnhancementMode() {
    try {
        HomeState next = state();
        next.isEnhancementEnabled = !next.isEnhancementEnabled;
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error toggling enhancement mode: ") +
                 exceptionText(std::current_exception()));
    }
}

// Replaces the whole set, so callers must pass the values they want to keep as well. Comparison
// requests read the temperature when they start, so a change reaches only those started
// afterwards.
void HomeCubit::updateModelParameters(const AIModelParameters& parameters) {
    HomeState next = state();
    next.modelParameters = parameters;
    emit(std::move(next));
}
