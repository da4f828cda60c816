#pragma once

#include "core/state/cubit.h"
#include "data/models/community_post.h"
#include "features/community/logic/create_post_state.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class SupabaseCommunityRepository;

/// The holder of the post composer: validity, the picture, the privacy level and the submission of one
/// free post, or of a post a past chat handed over.
class CreatePostCubit final : public Cubit<CreatePostState> {
    Q_OBJECT

public:
    /// `placeholderImageUrl` is what the picture button attaches; `source` is a post handed over by a
    /// past chat, whose prompt, answer, model, mode and history go with the submission.
    CreatePostCubit(std::shared_ptr<SupabaseCommunityRepository> repository, QString placeholderImageUrl,
                    std::optional<CommunityPost> source = std::nullopt, QObject* parent = nullptr);

    const std::optional<CommunityPost>& source() const { return m_source; }

    /// Follows the field's whole text.
    void textChanged(const QString& text);
    /// Attaches the placeholder picture.
    void imagePicked();
    /// Drops the picture; Post stays disabled until the text changes, the privacy level is kept.
    void removeImage();
    void setPrivacyLevel(const QString& level);
    /// Stores the post with `text` as typed; does nothing while the state is not valid. A failure
    /// becomes the failure state with its text. Never throws.
    QCoro::Task<> submit(QString text);

private:
    std::shared_ptr<SupabaseCommunityRepository> m_repository;
    QString m_placeholderImageUrl;
    std::optional<CommunityPost> m_source;
};
