/*
 * Holds the composer's state and turns it into one stored post. Each edit copies the present
 * state, changes it and emits the copy. Submission builds a draft from the text, the state and the
 * optional source post, emits the submitting status, waits for the repository and ends in success
 * or failure.
 */
#include "features/community/logic/create_post_cubit.h"

#include "core/helpers/log_helper.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"

#include <QPointer>

CreatePostCubit::CreatePostCubit(std::shared_ptr<SupabaseCommunityRepository> repository,
                                 QString placeholderImageUrl, std::optional<CommunityPost> source,
                                 QObject* parent)
    : Cubit(CreatePostState{}, parent),
      m_repository(std::move(repository)),
      m_placeholderImageUrl(std::move(placeholderImageUrl)),
      m_source(std::move(source)) {}

void CreatePostCubit::textChanged(const QString& text) {
    CreatePostState next = state();
    // An attached picture keeps the post valid when the text is cleared.
    next.isValid = !text.isEmpty() || next.imagePath.has_value();
    safeEmit(std::move(next));
}

void CreatePostCubit::imagePicked() {
    CreatePostState next = state();
    next.imagePath = m_placeholderImageUrl;
    next.isValid = true;
    safeEmit(std::move(next));
}

void CreatePostCubit::removeImage() {
    // Built from scratch, so validity and the error text fall back to their defaults too. The text
    // is not held here, so validity cannot be worked out again until the next text change.
    safeEmit(CreatePostState{.status = state().status, .privacyLevel = state().privacyLevel});
}

void CreatePostCubit::setPrivacyLevel(const QString& level) {
    CreatePostState next = state();
    next.privacyLevel = level;
    safeEmit(std::move(next));
}

// The text is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<> CreatePostCubit::submit(QString text) {
    logDebug(QStringLiteral("Submitting post: text=%1, privacy=%2").arg(text, state().privacyLevel));
    if (!state().isValid) {
        logWarning(QStringLiteral("Submit called but state is invalid"));
        co_return;
    }
    CreatePostState submitting = state();
    submitting.status = CreatePostStatus::submitting;
    safeEmit(submitting);

    CommunityPostDraft draft;
    draft.highlight = text;
    if (submitting.imagePath) {
        draft.images = {*submitting.imagePath};
    }
    draft.privacyLevel = submitting.privacyLevel;
    if (m_source) {
        draft.mode = m_source->mode;
        draft.modelName = m_source->modelName;
        draft.userPrompt = m_source->userPrompt;
        draft.modelId = m_source->modelId;
        draft.aiResponse = m_source->aiResponse;
        draft.history = m_source->history;
    }
    // The cubit may be destroyed during the wait: the guarded pointer then turns null, and the
    // local copy keeps the repository alive.
    QPointer<CreatePostCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<CommunityPost> creating = repository->createCommunityPost(std::move(draft));
        co_await creating;
        logDebug(QStringLiteral("Post submitted successfully"));
        if (self) {
            // Read again after the wait, so edits made meanwhile are not overwritten by the
            // earlier snapshot.
            CreatePostState done = state();
            done.status = CreatePostStatus::success;
            safeEmit(std::move(done));
        }
    } catch (...) {
        const QString logged = QStringLiteral("Error submitting post");
        const std::optional<QString> failure = BackendFailureText::shown(std::current_exception(), logged);
        // Without a text to show, nothing is logged here, yet the status still becomes failure.
        if (failure) {
            logError(logged + QStringLiteral(": ") + *failure);
        }
        if (self) {
            CreatePostState failed = state();
            failed.status = CreatePostStatus::failure;
            failed.errorMessage = failure;
            safeEmit(std::move(failed));
        }
    }
}
